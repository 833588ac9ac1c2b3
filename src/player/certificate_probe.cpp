/*
 * Opens one encrypted connection and turns its first outcome into a yes or no. TLS errors, a
 * finished handshake, a socket error and the time limit all lead to the same closure, which lets
 * only the first through. The socket is a child of the context and owns the timer, so destroying
 * the context ends the probe unanswered.
 */
#include "player/certificate_probe.h"

#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace telvora {

void probeCertificateRefusal(const QUrl &url, const QString &caFile, QObject *context,
                             std::function<void(bool refused)> answer, int limitMs)
{
    if (!QSslSocket::supportsSsl()) {
        // Queued, so the caller gets its answer after this function returns, as on the other
        // paths.
        QTimer::singleShot(0, context, [answer] { answer(false); });
        return;
    }
    auto *socket = new QSslSocket(context);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!caFile.isEmpty())
        tls.setCaCertificates(QSslCertificate::fromPath(caFile));
    socket->setSslConfiguration(tls);
    auto *limit = new QTimer(socket);
    limit->setSingleShot(true);
    struct Probe {
        bool done = false;
        std::function<void(bool)> answer;
    };
    // Shared because each connection below holds its own copy of `end`, yet all must see the same
    // `done`.
    auto probe = std::make_shared<Probe>(Probe{false, std::move(answer)});
    // The first outcome ends the probe; the socket goes with it.
    const auto end = [socket, probe](bool refused) {
        if (probe->done)
            return;
        // Set before abort(), so that a signal raised while closing cannot answer again.
        probe->done = true;
        socket->abort();
        socket->deleteLater();
        probe->answer(refused);
    };
    QObject::connect(socket, &QSslSocket::sslErrors, socket, [end](const QList<QSslError> &errors) {
        end(!errors.isEmpty());
    });
    QObject::connect(socket, &QSslSocket::encrypted, socket, [end] { end(false); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [end](QAbstractSocket::SocketError) { end(false); });
    QObject::connect(limit, &QTimer::timeout, socket, [end] { end(false); });
    limit->start(limitMs);
    socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
}

} // namespace telvora
