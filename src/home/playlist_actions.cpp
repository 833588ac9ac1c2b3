/*
 * Gives the screens one view of the playlists and passes their requests on to the channels holder.
 * A holder change goes out as changed, and also as playlistsChanged when the playlists or active
 * ids differ from the last copy kept. That second signal refreshes the rows model, but only after
 * someone has asked for the model. Without a holder, reads of its state give empty values and
 * requests end without effect.
 */
#include "home/playlist_actions.h"

#include "home/home_log.h"
#include "library/channels_holder.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/notice_center.h"
#include "sources/playlist_registry.h"

namespace telvora {

namespace {

QCoro::Task<void> togglePlaylistFromPanel(QPointer<PlaylistActions> actions, QString playlistId, QPointer<QObject> panel)
{
    // Starts as true so that an exception is only logged: the notice below is for a toggle that
    // was refused, not for one that failed.
    bool accepted = true;
    try {
        auto toggling = actions->toggleActivePlaylist(playlistId);
        accepted = co_await toggling;
    } catch (...) {
        qCWarning(lcHome, "a playlist toggle failed");
    }
    // The panel is used only as a sign of life: if it was closed during the wait, the notice is
    // not shown.
    if (accepted || !panel)
        co_return;
    App *app = App::instance();
    const AppLocalizations &l10n = app ? app->localizations() : currentLocalizations();
    // Without an App the shared notice centre and the current language stand in, so the notice
    // still has somewhere to go.
    NoticeCenter *center = app ? app->notices() : &notices();
    center->show(l10n.tx(QStringLiteral("At least one playlist must stay active."),
                         QStringLiteral("Au moins une playlist doit rester active.")),
                 kSnackMs, false);
}

} // namespace

void PlaylistActions::toggleFromPanel(const QString &playlistId, QObject *panel)
{
    // The task is not kept; the coroutine runs on by itself with its own copy of the id and weak
    // pointers to both objects.
    togglePlaylistFromPanel(this, playlistId, panel);
}

PlaylistActions::PlaylistActions(QObject *parent) : QObject(parent)
{
    // Until the model has been read once, changes cost nothing here; playlistRowsModel fills it
    // from the current state on first use.
    connect(this, &PlaylistActions::playlistsChanged, this, [this] {
        if (m_rowsRead)
            m_playlistRows.setRows(playlistRows());
    });
}

std::vector<PlaylistRow> PlaylistActions::playlistRows() const
{
    // Read once before the loop, so all rows are marked against the same set of active ids.
    const QStringList active = activeIds();
    std::vector<PlaylistRow> rows;
    for (const Playlist &playlist : playlists())
        rows.push_back({playlist.id, playlist.name, active.contains(playlist.id), playlist.channelCount});
    return rows;
}

RowsModel *PlaylistActions::playlistRowsModel()
{
    if (!m_rowsRead) {
        // From here on the playlistsChanged handler keeps the rows up to date, so later calls
        // return the same model without rebuilding it.
        m_rowsRead = true;
        m_playlistRows.setRows(playlistRows());
    }
    return &m_playlistRows;
}

ChannelsPlaylistActions::ChannelsPlaylistActions(ChannelsHolder &holder, QObject *parent)
    : PlaylistActions(parent), m_holder(&holder)
{
    // Starts the comparison from the holder's present state. With empty copies, the first change
    // of any kind would count as a change of playlists. It is done here because the base
    // constructor cannot reach this class's overrides.
    m_lastPlaylists = playlists();
    m_lastActive = activeIds();
    connect(&holder, &HolderBase::changed, this, &ChannelsPlaylistActions::onHolderChanged);
}

void ChannelsPlaylistActions::onHolderChanged()
{
    // Sent for every holder change, even one that touches only busy or the link test, because the
    // import form depends on those.
    Q_EMIT changed();
    // The panel rebuilds only when the playlists or the active ids change.
    QList<Playlist> next = playlists();
    QStringList active = activeIds();
    if (next != m_lastPlaylists || active != m_lastActive) {
        // The copies are updated before the signal, so a handler that leads back into this method
        // compares against the new state and does not signal the same change twice.
        m_lastPlaylists = std::move(next);
        m_lastActive = std::move(active);
        Q_EMIT playlistsChanged();
    }
}

QList<Playlist> ChannelsPlaylistActions::playlists() const
{
    // Both a missing holder and a missing list in its state read as an empty list.
    return m_holder && m_holder->state().playlists ? *m_holder->state().playlists : QList<Playlist>();
}

QStringList ChannelsPlaylistActions::activeIds() const
{
    return m_holder ? m_holder->state().activeIds : QStringList();
}

bool ChannelsPlaylistActions::loading() const
{
    return m_holder && m_holder->state().loading;
}

bool ChannelsPlaylistActions::busy() const
{
    return m_holder && m_holder->state().busy;
}

std::optional<QString> ChannelsPlaylistActions::formError() const
{
    return m_holder ? m_holder->state().formError : std::nullopt;
}

std::optional<qint64> ChannelsPlaylistActions::testedCount() const
{
    return m_holder ? m_holder->state().testedCount : std::nullopt;
}

std::optional<QString> ChannelsPlaylistActions::testError() const
{
    return m_holder ? m_holder->state().testError : std::nullopt;
}

bool ChannelsPlaylistActions::isNameTaken(const QString &name) const
{
    // Asks the registry directly, so the answer does not depend on the holder being there.
    return PlaylistRegistry::isNameTaken(name);
}

QCoro::Task<bool> ChannelsPlaylistActions::toggleActivePlaylist(QString playlistId)
{
    QPointer<ChannelsHolder> holder = m_holder;
    // Without a holder the toggle counts as not accepted; refreshPlaylist answers the same way.
    if (!holder)
        co_return false;
    auto toggling = holder->toggleActivePlaylist(std::move(playlistId));
    co_return co_await toggling;
}

QCoro::Task<bool> ChannelsPlaylistActions::refreshPlaylist(QString playlistId)
{
    QPointer<ChannelsHolder> holder = m_holder;
    if (!holder)
        co_return false;
    auto refreshing = holder->refreshPlaylist(std::move(playlistId));
    co_return co_await refreshing;
}

QCoro::Task<void> ChannelsPlaylistActions::removePlaylist(QString playlistId)
{
    QPointer<ChannelsHolder> holder = m_holder;
    // With no holder the task simply finishes, and the caller cannot tell this from a completed
    // removal. The add and test requests below behave the same.
    if (holder) {
        auto removing = holder->removePlaylist(std::move(playlistId));
        co_await removing;
    }
}

QCoro::Task<void> ChannelsPlaylistActions::addM3uPlaylist(QString link, QString name)
{
    QPointer<ChannelsHolder> holder = m_holder;
    if (holder) {
        // The strings are moved on because this coroutine owns its copies and does not read them
        // again.
        auto adding = holder->addM3uPlaylist(std::move(link), std::move(name));
        co_await adding;
    }
}

QCoro::Task<void> ChannelsPlaylistActions::addXtreamPlaylist(XtreamCredentials credentials, QString name)
{
    QPointer<ChannelsHolder> holder = m_holder;
    if (holder) {
        auto adding = holder->addXtreamPlaylist(std::move(credentials), std::move(name));
        co_await adding;
    }
}

QCoro::Task<void> ChannelsPlaylistActions::testM3uLink(QString link)
{
    QPointer<ChannelsHolder> holder = m_holder;
    if (holder) {
        auto testing = holder->testM3uLink(std::move(link));
        co_await testing;
    }
}

void ChannelsPlaylistActions::cancelFormRequests()
{
    // Can run late, from the timer the import screen sets as it is destroyed, so the holder is
    // checked again here.
    if (m_holder)
        m_holder->cancelFormRequests();
}

} // namespace telvora
