#pragma once
// Tells whether the server of an https address shows a certificate that the trust store
// refuses for the address's host: libmpv fails such a stream without saying why, and the
// error panel names the reason.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace telvora {

inline constexpr int kCertificateProbeLimitMs = 5'000;

// One TLS handshake with the address's host and port, checked against the PEM authorities of
// caFile (empty: the system's trust store) and the host name. `answer` runs once, on the
// context's thread, with true for a refused certificate and false otherwise (accepted, no
// connection, no TLS, or no answer within the limit); never after the context is gone.
void probeCertificateRefusal(const QUrl &url, const QString &caFile, QObject *context,
                             std::function<void(bool refused)> answer, int limitMs = kCertificateProbeLimitMs);

} // namespace telvora
