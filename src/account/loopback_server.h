#pragma once
// A one-shot HTTP server on 127.0.0.1 for the browser's redirect: it takes the first complete
// "GET /" request (other paths get 404 and it keeps waiting), answers it once, and then closes
// the listener and every connection.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <qcoro/qcorotask.h>

#include <optional>

namespace telvora {

class LoopbackRedirectServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeaderBytes = 16 * 1024;

    explicit LoopbackRedirectServer(QObject *parent = nullptr);
    ~LoopbackRedirectServer() override;

    // Listens on 127.0.0.1 at a port the system picks; throws HttpConnectionError when it cannot.
    void listen();
    quint16 port() const { return m_server.serverPort(); }

    // The query of the first "GET /" (the text after "?", raw), or none after `limitMs`.
    QCoro::Task<std::optional<QByteArray>> waitForRedirect(int limitMs);
    // Answers that request with 200 and the page, waits until it is written, then closes all.
    QCoro::Task<void> answer(QByteArray html);
    void close();

Q_SIGNALS:
    void redirectArrived();
    void answerWritten();

private:
    void accept();
    void read(QTcpSocket *socket);

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QPointer<QTcpSocket> m_redirectSocket;
    std::optional<QByteArray> m_query;
};

} // namespace telvora
