/*
 * Gives the side panel its playlist rows and runs the toggles made there. The rows are built at
 * the model's first read and rebuilt on each playlistsChanged after that.
 */
#include "library/playlist_actions.h"

#include "library/library_log.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/notice_center.h"

#include <QPointer>

namespace telvora {

namespace {

QCoro::Task<void> togglePlaylistFromPanel(QPointer<PlaylistActions> actions, QString playlistId, QPointer<QObject> panel)
{
    // Stays true when the toggle throws, so an error is logged and the "must stay active" notice
    // is kept for a real refusal.
    bool accepted = true;
    try {
        auto toggling = actions->toggleActivePlaylist(playlistId);
        accepted = co_await toggling;
    } catch (...) {
        qCWarning(lcLibrary, "a playlist toggle failed");
    }
    if (accepted || !panel)
        co_return;
    App *app = App::instance();
    const AppLocalizations &l10n = app ? app->localizations() : currentLocalizations();
    NoticeCenter *center = app ? app->notices() : &notices();
    center->show(l10n.tx(QStringLiteral("At least one playlist must stay active."),
                         QStringLiteral("Au moins une playlist doit rester active.")),
                 kSnackMs, false);
}

} // namespace

void PlaylistActions::toggleFromPanel(const QString &playlistId, QObject *panel)
{
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its owner.
    togglePlaylistFromPanel(this, playlistId, panel);
}

PlaylistActions::PlaylistActions(QObject *parent) : HolderBase(parent)
{
    connect(this, &PlaylistActions::playlistsChanged, this, [this] {
        // Before the first read there is nothing to keep up to date.
        if (m_rowsRead)
            m_playlistRows.setRows(playlistRows());
    });
}

std::vector<PlaylistRow> PlaylistActions::playlistRows() const
{
    const QStringList active = activeIds();
    std::vector<PlaylistRow> rows;
    for (const Playlist &playlist : playlists())
        rows.push_back({playlist.id, playlist.name, active.contains(playlist.id), playlist.channelCount});
    return rows;
}

RowsModel *PlaylistActions::playlistRowsModel()
{
    // Not done in the constructor, where playlists() and activeIds() are still pure virtual.
    if (!m_rowsRead) {
        m_rowsRead = true;
        m_playlistRows.setRows(playlistRows());
    }
    return &m_playlistRows;
}

} // namespace telvora
