#pragma once
// The connections of one client's whole answers: at most a few per host at once, and those left
// open by the server kept for the next request (HTTP/1.1 keep-alive) until they idle too long.
// Transfers hold the pool by a shared pointer; when the client goes, the pool closes and the
// transfers still under way end as cancelled.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpSocket;

namespace telvora {

class HttpConnectionPool : public QObject {
    Q_OBJECT
public:
    HttpConnectionPool(int maxPerHost, int idleMs);
    ~HttpConnectionPool() override;

    // Scheme, host and port: connections are shared only within one.
    static QString hostKeyOf(const QUrl &url);

    bool hasRoom(const QString &host) const;
    // Takes one of the host's places; the caller checked hasRoom (else waits for placeFreed).
    void enter(const QString &host);
    // Gives the place back, and the connection with it when it may serve another request
    // (nullptr: nothing to keep; the caller closes a connection it does not give).
    void leave(const QString &host, QTcpSocket *keep);
    // An open idle connection to the host, now the caller's, or nullptr.
    QTcpSocket *takeIdle(const QString &host);
    // Closes the idle connections and cancels the transfers under way (closing); connections
    // given back later are closed too.
    void close();
    bool isClosed() const { return m_closed; }

    int idleCount() const;

Q_SIGNALS:
    void placeFreed();
    void closing();

private:
    struct Idle {
        QTcpSocket *socket;
        QString host;
    };
    void drop(QTcpSocket *socket);

    int m_maxPerHost;
    int m_idleMs;
    bool m_closed = false;
    QHash<QString, int> m_active;
    QList<Idle> m_idle; // oldest first
};

} // namespace telvora
