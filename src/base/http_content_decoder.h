#pragma once
// Undoes the gzip or deflate content coding of a streamed body while it arrives. Output goes
// out in bounded pieces, so a small body that inflates to a huge one is stopped by the
// consumer's own limits instead of being held.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>

namespace telvora {

class HttpContentDecoder {
public:
    using Sink = std::function<void(const QByteArray &piece)>;
    enum class Coding { identity, gzip, deflate };

    // The coding a Content-Encoding value names; throws HttpConnectionError for one this
    // reader cannot undo.
    static Coding codingOf(const QByteArray &contentEncoding);

    explicit HttpContentDecoder(Coding coding);
    ~HttpContentDecoder();
    HttpContentDecoder(const HttpContentDecoder &) = delete;
    HttpContentDecoder &operator=(const HttpContentDecoder &) = delete;

    // Throws HttpConnectionError on data that does not inflate.
    void feed(QByteArrayView data, const Sink &sink);
    // The body ended: throws HttpConnectionError when the coded stream did not.
    void finish() const;

    static constexpr qsizetype kPieceBytes = 256 * 1024;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace telvora
