#pragma once
// The folder of cached channel logos and its maintenance: earlier versions' logo caches go, and
// the folder is trimmed to its newest files.

#include <QFuture>
#include <QString>

#include <qcoro/qcorotask.h>

namespace telvora {

inline constexpr int kLogoCacheMaxFiles = 12'000;

// The per-user cache folder (never the shared temporary directory, where another user could
// plant files or links).
QString logoCacheBaseDir();

// The logo folder, created (0700, with missing parents) on the first call; every later call of
// the run shares that result, also a failure.
QFuture<QString> logoCacheDir();
void resetLogoCacheDirForTests();

// On the calling thread: removes the legacy items (links are removed, never followed), every
// ".part" file of the logo folder, and the oldest files beyond maxFiles. Single failures are
// dropped; a folder that cannot be listed ends the job.
void pruneLogoFolder(const QString &logoDir, const QString &cacheBaseDir, const QString &supportDir,
                     int maxFiles = kLogoCacheMaxFiles);

// The delayed start-up job: pruneLogoFolder in a background worker.
QCoro::Task<void> pruneLogoCache();

} // namespace telvora
