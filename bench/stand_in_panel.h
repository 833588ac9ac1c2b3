#pragma once
// tools/telvora-demo in a process of its own (so that its memory does not count) on free ports;
// its clips are made once into the build tree and kept.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace telvora::bench {

class StandInPanel {
public:
    ~StandInPanel()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10'000))
                m_process.kill();
        }
    }

    // A catalogue of `size` live channels (films one and a half times as many); false when the
    // stand-in did not come up within a minute.
    bool start(int size)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral(TELVORA_BENCH_MEDIA_DIR));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(TELVORA_DEMO_PATH), {QStringLiteral("--account-port"), QStringLiteral("0"),
                                                            QStringLiteral("--panel-port"), QStringLiteral("0"),
                                                            QStringLiteral("--size"), QString::number(size)});
        static const QRegularExpression panel(QStringLiteral("^\\s*Xtream panel:\\s*(\\S+)"),
                                              QRegularExpression::MultilineOption);
        static const QRegularExpression account(QStringLiteral("^\\s*Account service:\\s*(\\S+)"),
                                                QRegularExpression::MultilineOption);
        QString banner;
        QDeadlineTimer deadline(60'000);
        while (!banner.contains(QStringLiteral("Media cache:"))) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(200);
            banner += QString::fromUtf8(m_process.readAllStandardOutput());
        }
        panelOrigin = panel.match(banner).captured(1);
        accountApi = account.match(banner).captured(1);
        return !panelOrigin.isEmpty();
    }

    QString panelOrigin;
    // The account service's API address (its origin and "/api/v1").
    QString accountApi;

private:
    QProcess m_process;
};

} // namespace telvora::bench
