/*
 * Counts active transfers per host and stores connections that can serve again. Callers check
 * hasRoom() before enter(), may ask takeIdle() for a socket, and finish with leave(), which stores
 * or closes the socket and signals the freed place. A stored socket belongs to the pool until
 * takeIdle() hands it out or drop() or close() destroys it.
 */
#include "base/http_connection_pool.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace telvora {

namespace {

// `later` inside the socket's own signals, which must not delete their sender.
void closeSocket(QTcpSocket *socket, bool later = false)
{
    // Handlers go first, because abort() can emit disconnected and would run them on a socket
    // being closed.
    socket->disconnect();
    socket->abort();
    if (later)
        socket->deleteLater();
    else
        delete socket;
}

bool isOpen(QTcpSocket *socket)
{
    // Unread bytes here belong to no request and would be read as the start of the next answer.
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0)
        return false;
    auto *ssl = qobject_cast<QSslSocket *>(socket);
    return !ssl || ssl->isEncrypted();
}

} // namespace

HttpConnectionPool::HttpConnectionPool(int maxPerHost, int idleMs) : m_maxPerHost(maxPerHost), m_idleMs(idleMs) {}

HttpConnectionPool::~HttpConnectionPool()
{
    close();
}

QString HttpConnectionPool::hostKeyOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1Char('/') + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

bool HttpConnectionPool::hasRoom(const QString &host) const
{
    return m_active.value(host) < m_maxPerHost;
}

void HttpConnectionPool::enter(const QString &host)
{
    ++m_active[host];
}

void HttpConnectionPool::leave(const QString &host, QTcpSocket *keep)
{
    if (keep) {
        if (m_closed || m_idleMs <= 0 || !isOpen(keep)) {
            closeSocket(keep);
        } else {
            keep->disconnect();
            // Anything from an idle connection (its end, stray bytes) makes it unusable.
            connect(keep, &QIODevice::readyRead, this, [this, keep] { drop(keep); });
            connect(keep, &QAbstractSocket::disconnected, this, [this, keep] { drop(keep); });
            connect(keep, &QAbstractSocket::errorOccurred, this, [this, keep] { drop(keep); });
            auto *expiry = new QTimer(keep);
            expiry->setObjectName(QStringLiteral("idleExpiry"));
            expiry->setSingleShot(true);
            connect(expiry, &QTimer::timeout, this, [this, keep] { drop(keep); });
            expiry->start(m_idleMs);
            m_idle.append({keep, host});
        }
    }
    if (--m_active[host] <= 0)
        m_active.remove(host);
    // Emitted last, so a waiter finds the count lowered and the connection already stored.
    Q_EMIT placeFreed();
}

QTcpSocket *HttpConnectionPool::takeIdle(const QString &host)
{
    for (qsizetype i = m_idle.size() - 1; i >= 0; --i) {
        if (m_idle[i].host != host)
            continue;
        // Walking from the end takes the newest first, and a removal shifts only entries already
        // passed.
        QTcpSocket *socket = m_idle.takeAt(i).socket;
        // The drop handlers and the expiry timer both go, so no idle state follows the socket to
        // its new owner.
        socket->disconnect(this);
        delete socket->findChild<QTimer *>(QStringLiteral("idleExpiry"), Qt::FindDirectChildrenOnly);
        if (isOpen(socket))
            return socket;
        closeSocket(socket);
    }
    return nullptr;
}

void HttpConnectionPool::drop(QTcpSocket *socket)
{
    for (qsizetype i = 0; i < m_idle.size(); ++i) {
        if (m_idle[i].socket == socket) {
            m_idle.removeAt(i);
            closeSocket(socket, true);
            return;
        }
    }
}

void HttpConnectionPool::close()
{
    if (m_closed)
        return;
    // Set before closing is emitted, so a connection given back by a handler is closed in leave(),
    // not stored.
    m_closed = true;
    for (const Idle &idle : std::exchange(m_idle, {}))
        closeSocket(idle.socket);
    Q_EMIT closing();
}

int HttpConnectionPool::idleCount() const
{
    return int(m_idle.size());
}

} // namespace telvora
