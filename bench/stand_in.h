#pragma once
// tools/telvora-demo in a process of its own (so that its memory does not count), on free
// ports; its clips are made once into the build tree and kept.

#include "support/process_end.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace telvora::bench {

class StandIn {
public:
    struct Panel {
        QString origin;
        QString user;
        QString password;
        // The account service's API address (its origin and "/api/v1").
        QString accountApi;
    };

    ~StandIn() { stop(); }

    // Ends the services; true when they ended by themselves and cleanly (their own output is
    // not shown, so an unclean end is seen only here).
    bool stop() { return test::endCleanly(m_process); }

    // The panel of a catalogue of `size` live channels; none when the stand-in did not come up.
    std::optional<Panel> start(int size)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral(TELVORA_BENCH_MEDIA_DIR));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(TELVORA_DEMO_PATH), {QStringLiteral("--account-port"), QStringLiteral("0"),
                                                            QStringLiteral("--panel-port"), QStringLiteral("0"),
                                                            QStringLiteral("--size"), QString::number(size)});
        static const QRegularExpression panel(
            QStringLiteral("^\\s*Xtream panel:\\s*(\\S+)\\s+user\\s+(\\S+)\\s+password\\s+(\\S+)"),
            QRegularExpression::MultilineOption);
        QString banner;
        QDeadlineTimer deadline(60'000);
        while (!banner.contains(QStringLiteral("Media cache:"))) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(200);
            banner += QString::fromUtf8(m_process.readAllStandardOutput());
        }
        static const QRegularExpression account(QStringLiteral("^\\s*Account service:\\s*(\\S+)"),
                                                QRegularExpression::MultilineOption);
        const QRegularExpressionMatch found = panel.match(banner);
        if (!found.hasMatch())
            return std::nullopt;
        return Panel{found.captured(1), found.captured(2), found.captured(3), account.match(banner).captured(1)};
    }

private:
    QProcess m_process;
};

} // namespace telvora::bench
