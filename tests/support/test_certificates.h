#pragma once
// Certificates made with the openssl program at test time, in a folder of their own: a test
// authority, server certificates for 127.0.0.1 that it signed (one good, one expired, one made
// out for another host), and one for 127.0.0.1 that signed itself. Only the authority is in the
// tests' private trust store (caFile()).

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>

namespace telvora::test {

enum class TestCertificate { trusted, expired, wrongHost, selfSigned };

class TestCertificates {
public:
    TestCertificates()
    {
        m_ok = openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out",
                        path("ca.pem"), "-days", "2", "-subj", "/CN=Telvora test authority", "-addext",
                        "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"}) &&
               openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("server.key"), "-out",
                        path("server.csr"), "-subj", "/CN=127.0.0.1"}) &&
               signed_("trusted", "127.0.0.1", "IP:127.0.0.1", {"-days", "2"}) &&
               signed_("wrongHost", "elsewhere.example", "DNS:elsewhere.example", {"-days", "2"}) &&
               // Valid for a month six years ago.
               signed_("expired", "127.0.0.1", "IP:127.0.0.1",
                       {"-startdate", "20200101000000Z", "-enddate", "20200201000000Z"}) &&
               openssl({"req", "-x509", "-key", path("server.key"), "-out", path("selfSigned.pem"), "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    }

    bool ok() const { return m_ok; }
    QString caFile() const { return path("ca.pem"); }

    // The server side of an HTTPS test server showing that certificate.
    QSslConfiguration server(TestCertificate which) const
    {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setLocalCertificate(QSslCertificate::fromPath(path(name(which) + QStringLiteral(".pem"))).value(0));
        QFile key(path(QStringLiteral("server.key")));
        if (key.open(QIODevice::ReadOnly))
            c.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        return c;
    }

    static QString name(TestCertificate which)
    {
        switch (which) {
        case TestCertificate::trusted:
            return QStringLiteral("trusted");
        case TestCertificate::expired:
            return QStringLiteral("expired");
        case TestCertificate::wrongHost:
            return QStringLiteral("wrongHost");
        case TestCertificate::selfSigned:
            return QStringLiteral("selfSigned");
        }
        return {};
    }

private:
    QString path(const QString &file) const { return m_dir.filePath(file); }

    bool openssl(const QStringList &args) const
    {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(60'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A certificate for the server's key made out to that name, signed by the authority through
    // `openssl ca`, which alone takes any validity dates.
    bool signed_(const QString &file, const QString &commonName, const QString &altName,
                 const QStringList &validity) const
    {
        QFile(path(QStringLiteral("index.txt"))).open(QIODevice::WriteOnly);
        QFile serial(path(QStringLiteral("serial")));
        if (!serial.exists() && serial.open(QIODevice::WriteOnly))
            serial.write("01\n");
        serial.close();
        QFile config(path(QStringLiteral("ca.cnf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("[ca]\ndefault_ca = test\n[test]\ndatabase = index.txt\nnew_certs_dir = .\nserial = serial\n"
                     "default_md = sha256\npolicy = any\nunique_subject = no\n[any]\ncommonName = supplied\n"
                     "[names]\nsubjectAltName = " + altName.toUtf8() + "\n");
        config.close();
        return openssl(QStringList{"ca", "-batch", "-notext", "-config", path("ca.cnf"), "-cert", path("ca.pem"),
                                   "-keyfile", path("ca.key"), "-in", path("server.csr"), "-out",
                                   path(file + QStringLiteral(".pem")), "-extensions", "names", "-subj",
                                   QStringLiteral("/CN=") + commonName} +
                       validity);
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
};

} // namespace telvora::test
