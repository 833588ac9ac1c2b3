#pragma once
// A one-shot HTTP server on 127.0.0.1 for the browser's redirect: it takes the first complete
// "GET /" request that the request check accepts (other paths get 404, refused requests 400,
// and it keeps waiting), answers it once, and then closes the listener and every connection.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <qcoro/qcorotask.h>

#include <functional>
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

    // Tells from a "GET /" request's query (the text after "?", raw) whether it is the redirect
    // waited for; any other is answered 400 with `refusedPage` (HTML). Without a check every
    // request is.
    using RequestCheck = std::function<bool(const QByteArray &query)>;
    void setRequestCheck(RequestCheck check, QByteArray refusedPage);

    // The query of the first accepted "GET /", or none after `limitMs`.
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
    RequestCheck m_check;
    QByteArray m_refusedPage;
};

} // namespace telvora
