#pragma once
// The stand-in's media: short clips made once by ffmpeg's lavfi sources into the per-user cache,
// and the answers that serve them (an endless paced transport stream per live channel; a film
// file with byte ranges).

#include "support/http_test_server.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace telvora::demo {

class DemoMedia : public QObject {
public:
    // Clips go to `folder` (made 0700 when missing).
    explicit DemoMedia(QString folder, QObject *parent = nullptr);
    // Ends the clips still being made (their partial files are dropped at the next start).
    ~DemoMedia() override;

    // Starts making the film clip now, so it is ready by the first film request.
    void prepareFilm();

    // An endless stream of the channel's clip, paced at its bit rate.
    test::HttpAnswer liveAnswer(int channelNumber);
    // The film clip (films and episodes), honouring a "Range: bytes=a-b" request header.
    test::HttpAnswer filmAnswer(const test::HttpRequestRecord &request);

    QString folder() const { return m_folder; }

private:
    struct Clip {
        QString path;
        test::HttpGate ready;
        bool made = false;
        QByteArray bytes; // read once made
    };

    std::shared_ptr<Clip> clip(const QString &name, const QStringList &ffmpegArgs);

    QString m_folder;
    QHash<QString, std::shared_ptr<Clip>> m_clips;
};

} // namespace telvora::demo
