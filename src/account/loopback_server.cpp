/*
 * Accepts local connections, collects each request's header and keeps the query of the first
 * request that passes the checks. listen() comes first, then waitForRedirect(), then answer(),
 * which replies on the socket that read() remembered. The stored query links the two sides: once
 * it is set, read() ignores further input and a later wait returns at once. All of it relies on a
 * running event loop.
 */
#include "account/loopback_server.h"

#include "account/account_log.h"
#include "base/http_client.h"

#include <QHostAddress>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace telvora {

LoopbackRedirectServer::LoopbackRedirectServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRedirectServer::accept);
}

LoopbackRedirectServer::~LoopbackRedirectServer()
{
    // Cuts the sockets' links to this object while its members still exist.
    close();
}

void LoopbackRedirectServer::listen()
{
    // Until this succeeds port() returns 0, so the redirect address must be built afterwards.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw HttpConnectionError(QStringLiteral("The sign-in page's local server could not start."));
}

void LoopbackRedirectServer::accept()
{
    // Several connections may be pending at one signal, so the queue is drained.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_sockets.append(socket);
        // A header can arrive in pieces; each socket carries its own unfinished part in this
        // property.
        socket->setProperty("header", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackRedirectServer::read(QTcpSocket *socket)
{
    if (m_query)
        return; // answered already: nothing else is read
    QByteArray header = socket->property("header").toByteArray() + socket->readAll();
    const qsizetype end = header.indexOf("\r\n\r\n");
    if (end < 0) {
        // Bounds what a client that never ends its header can make the program hold.
        if (header.size() > kMaxHeaderBytes)
            socket->abort();
        else
            socket->setProperty("header", header);
        return;
    }
    if (end > kMaxHeaderBytes) {
        socket->abort();
        return;
    }
    // "GET /?state=abc HTTP/1.1" gives the target "/?state=abc", the path "/" and the query
    // "state=abc". A line without exactly three parts leaves the target empty and gets 404.
    const QList<QByteArray> requestLine = header.left(header.indexOf("\r\n")).split(' ');
    const QByteArray target = requestLine.size() == 3 ? requestLine.at(1) : QByteArray();
    const qsizetype question = target.indexOf('?');
    const QByteArray path = question < 0 ? target : target.left(question);
    if (requestLine.value(0) != "GET" || path != "/") {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    QByteArray query = question < 0 ? QByteArray() : target.mid(question + 1);
    if (m_check && !m_check(query)) {
        // Someone else found the port; the real redirect may still come.
        socket->write("HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(m_refusedPage.size()) + "\r\nConnection: close\r\n\r\n" + m_refusedPage);
        socket->disconnectFromHost();
        return;
    }
    // Set before the signal, because the resumed wait reads it.
    m_query = std::move(query);
    m_redirectSocket = socket;
    emit redirectArrived();
}

void LoopbackRedirectServer::setRequestCheck(RequestCheck check, QByteArray refusedPage)
{
    m_check = std::move(check);
    m_refusedPage = std::move(refusedPage);
}

QCoro::Task<std::optional<QByteArray>> LoopbackRedirectServer::waitForRedirect(int limitMs)
{
    // A redirect that came before this call has already sent its signal, and waiting for another
    // would run into the limit.
    if (!m_query) {
        QPointer<LoopbackRedirectServer> self(this);
        auto arrived = qCoro(this, &LoopbackRedirectServer::redirectArrived, std::chrono::milliseconds(limitMs));
        co_await arrived;
        // The server may be destroyed during the wait; its members must not be touched then.
        if (!self)
            co_return std::nullopt;
    }
    co_return m_query;
}

QCoro::Task<void> LoopbackRedirectServer::answer(QByteArray html)
{
    QPointer<QTcpSocket> socket = m_redirectSocket;
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
        QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                           QByteArray::number(html.size()) + "\r\nConnection: close\r\n\r\n" + html;
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            // The write is asynchronous, and close() aborts the socket, which drops unsent bytes.
            // So the wait ends when the buffer is empty, the browser disconnects or five seconds
            // pass.
            if (socket && socket->bytesToWrite() == 0)
                emit answerWritten();
        });
        connect(socket, &QTcpSocket::disconnected, this, &LoopbackRedirectServer::answerWritten);
        socket->write(reply);
        QPointer<LoopbackRedirectServer> self(this);
        auto written = qCoro(this, &LoopbackRedirectServer::answerWritten, std::chrono::seconds(5));
        co_await written;
        if (!self)
            co_return;
    }
    close();
}

void LoopbackRedirectServer::close()
{
    m_server.close();
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket) {
            // Comes before abort(), whose disconnected signal would otherwise reach this object.
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
    }
    // An empty list makes a repeated call harmless; the stored query is kept.
    m_sockets.clear();
}

} // namespace telvora
