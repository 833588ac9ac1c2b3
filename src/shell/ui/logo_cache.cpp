/*
 * Settles where cached logos live and keeps that folder small. logoCacheDir starts the folder's
 * creation in a worker once and hands the same future to later callers; pruneLogoCache awaits it,
 * then runs pruneLogoFolder in a worker on copies of the paths. Which files go is decided by their
 * write time alone.
 */
#include "shell/ui/logo_cache.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/preferences.h"
#include "base/workers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace telvora {

namespace fs = std::filesystem;

namespace {

// Empty until the first logoCacheDir call. From then on it holds that call's future, finished or
// not, and a failure stays in it until the reset.
std::optional<QFuture<QString>> g_logoDir;

fs::path toPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// A folder goes with everything in it, a file or a link alone (a link's target is never
// touched); anything else stays.
void removeLegacyItem(const fs::path &path)
{
    // symlink_status examines the link itself, so a link to a folder takes the single remove below
    // and does not reach remove_all.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error)
        return;
    if (fs::is_symlink(status) || fs::is_regular_file(status))
        fs::remove(path, error);
    else if (fs::is_directory(status))
        fs::remove_all(path, error);
}

} // namespace

QString logoCacheBaseDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QFuture<QString> logoCacheDir()
{
    if (!g_logoDir) {
        const QString base = logoCacheBaseDir();
        g_logoDir = runInWorker([base] {
            if (base.isEmpty())
                throw StateError(QStringLiteral("no cache folder is known."));
            ensurePrivateDir(base);
            const QString path = QDir(base).filePath(QStringLiteral("logos"));
            if (!ensurePrivateDir(path))
                throw StateError(QStringLiteral("the logo folder could not be created."));
            return path;
        });
    }
    return *g_logoDir;
}

void resetLogoCacheDirForTests()
{
    g_logoDir.reset();
}

void pruneLogoFolder(const QString &logoDir, const QString &cacheBaseDir, const QString &supportDir, int maxFiles)
{
    // Caches of earlier versions. Their database lived beside the support folder, outside our
    // own folders, and is left alone.
    removeLegacyItem(toPath(cacheBaseDir) / "channel_logos");
    removeLegacyItem(toPath(supportDir) / "channel_logos.json");

    std::error_code error;
    fs::directory_iterator it(toPath(logoDir), error);
    if (error)
        return;
    struct Kept {
        fs::path path;
        fs::file_time_type time;
    };
    std::vector<Kept> kept;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return;
        std::error_code entryError;
        // Folders and links are passed over: they are neither counted nor removed.
        if (!it->is_regular_file(entryError) || it->is_symlink(entryError))
            continue;
        const fs::path &path = it->path();
        if (path.native().ends_with(".part")) {
            fs::remove(path, entryError);
            continue;
        }
        // A file whose time cannot be read is left out of the count and stays in the folder.
        const fs::file_time_type time = fs::last_write_time(path, entryError);
        if (!entryError)
            kept.push_back({path, time});
    }
    if (kept.size() <= size_t(std::max(maxFiles, 0)))
        return;
    // Oldest first, so the files to drop stand at the front. loadLogoBytes writes a file only
    // after a download, so merely showing a picture does not renew its place.
    std::sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.time < b.time; });
    // With 12,003 files and a limit of 12,000, the first three go.
    const size_t excess = kept.size() - size_t(maxFiles);
    for (size_t i = 0; i < excess; ++i) {
        std::error_code removeError;
        fs::remove(kept[i].path, removeError);
    }
}

QCoro::Task<void> pruneLogoCache()
{
    auto dirFuture = logoCacheDir();
    // If the folder could not be created this throws, and the task ends before anything is pruned.
    const QString logoDir = co_await dirFuture;
    const QString base = logoCacheBaseDir();
    const QString support = applicationSupportDir();
    auto job = runInWorker([logoDir, base, support] { pruneLogoFolder(logoDir, base, support); });
    co_await job;
}

} // namespace telvora
