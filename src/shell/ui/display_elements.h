#pragma once
// Small pieces many screens share: the duration text and the opening of web addresses in the
// system browser. The minute clock and the full-screen request have headers of their own.

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

namespace telvora {

// "mm:ss" under an hour, else "h:mm:ss"; a negative duration reads as zero.
QString formatDuration(qint64 micros);

// Opens an http or https address in the system browser; any other text fails with an
// ArgumentError. A refusal of the platform is ignored.
QCoro::Task<void> openExternalUrl(QString text);
// Opens the address in the system browser; false when nothing was opened.
bool launchExternal(const QUrl &url);
// The platform's answer for one address; replaceable in tests.
using ExternalLauncher = std::function<bool(const QUrl &)>;
void setExternalLauncherForTests(ExternalLauncher launcher);

} // namespace telvora
