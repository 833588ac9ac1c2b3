/*
 * Turns the state of the playlist and account holders into card rows and texts for QML, and runs
 * the card actions as coroutines. The setters tie a holder's changed signal to cardsChanged or
 * userChanged, and cardsChanged rebuilds the row model from cards(), so a change that affects a
 * card has to end in that signal. A coroutine is suspended while a holder works or a dialog is
 * open, and this object can be destroyed meanwhile. Each one therefore keeps a guarded pointer to
 * it and tests that pointer and isShown() before it shows a result.
 */
#include "home/settings_screen_state.h"

#include "base/clock.h"
#include "base/preferences.h"
#include "catalogue/catalogue_space.h"
#include "library/channels_holder.h"
#include "home/home_log.h"
#include "home/home_shell_state.h"
#include "home/home_texts.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/navigation/app_routes.h"
#include "shell/navigation/quit_guard.h"
#include "shell/ui/notice_center.h"

#include <QTimer>

namespace telvora {

// Version 2.0.3 with build number 19 gives "v2.0.3 (19)"; without a version the whole line is
// empty, so no lone build number appears.
QString versionLine(const QString &version, const QString &buildNumber)
{
    if (version.isEmpty())
        return QString();
    return QStringLiteral("v") + version + QStringLiteral(" (") + buildNumber + QStringLiteral(")");
}

SettingsScreenState::SettingsScreenState(QObject *parent) : QObject(parent)
{
    // The version is asked for once, when the state is made; the footer follows when it comes.
    QPointer<SettingsScreenState> self(this);
    // A zero delay runs this on a later pass of the event loop, so bindings first read an empty
    // text and update on versionChanged.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_version = versionLine(QStringLiteral(TELVORA_VERSION), QStringLiteral(TELVORA_BUILD_NUMBER));
        Q_EMIT self->versionChanged();
    });
    // Before any binding that reads the screen: the cards are current when it does.
    connect(this, &SettingsScreenState::cardsChanged, this, [this] { m_cards.setRows(cards()); });
    // Source lines, expiry lines and the note are built in the current language, so a language
    // change has to rebuild them.
    if (App *app = App::instance())
        QObject::connect(app, &App::languageChanged, this, &SettingsScreenState::cardsChanged);
}

void SettingsScreenState::setActions(PlaylistActions *actions)
{
    if (m_actions == actions)
        return;
    // Without this the previous holder would go on rebuilding the cards after it was replaced.
    QObject::disconnect(m_actionsConnection);
    m_actions = actions;
    if (actions)
        m_actionsConnection = connect(actions, &PlaylistActions::changed, this, &SettingsScreenState::cardsChanged);
    Q_EMIT inputsChanged();
    // Also sent when the holder is cleared: cards() then returns no rows and the model is emptied.
    Q_EMIT cardsChanged();
}

void SettingsScreenState::setAuth(AuthHolder *auth)
{
    if (m_auth == auth)
        return;
    QObject::disconnect(m_authConnection);
    m_auth = auth;
    // One signal serves hasUser, the name, the email and the initials, since all four are read
    // from this holder on demand.
    if (auth)
        m_authConnection = connect(auth, &HolderBase::changed, this, &SettingsScreenState::userChanged);
    Q_EMIT inputsChanged();
    Q_EMIT userChanged();
}

void SettingsScreenState::setNavigator(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    Q_EMIT inputsChanged();
}

void SettingsScreenState::setRoute(Route *route)
{
    if (m_route == route)
        return;
    m_route = route;
    Q_EMIT inputsChanged();
}

const AppLocalizations &SettingsScreenState::l10n() const
{
    // Without an App instance the texts come from the global localizations, so this object also
    // works outside the full application.
    return App::instance() ? App::instance()->localizations() : currentLocalizations();
}

bool SettingsScreenState::hasUser() const
{
    return m_auth && m_auth->state().user.has_value();
}

QString SettingsScreenState::userName() const
{
    return m_auth ? m_auth->userName() : QString();
}

QString SettingsScreenState::userEmail() const
{
    return m_auth ? m_auth->userEmail() : QString();
}

QString SettingsScreenState::initials() const
{
    return userInitials(userName());
}

// Builds the rows afresh from the holder on each call; nothing is cached here, and cardsChanged
// copies the result into m_cards.
std::vector<PlaylistCardFields> SettingsScreenState::cards() const
{
    std::vector<PlaylistCardFields> cards;
    if (!m_actions)
        return cards;
    const AppLocalizations &texts = l10n();
    const QStringList active = m_actions->activeIds();
    const QStringList downloading = m_actions->downloadingIds();
    // Read once before the loop, so every card's expiry is judged against the same instant.
    const qint64 now = appClock().nowMicros();
    for (const Playlist &playlist : m_actions->playlists()) {
        const auto expiry = playlistExpiryLine(texts, playlist, now);
        // A card is busy for either of two reasons: the refresh started from this screen, or a
        // download the holder reports by itself.
        const bool refreshing = m_refreshingId == playlist.id || downloading.contains(playlist.id);
        cards.push_back({playlist.id, playlist.name, active.contains(playlist.id), refreshing,
                         playlistSourceLine(texts, playlist), expiry ? expiry->text : QString(),
                         expiry && expiry->expired});
    }
    return cards;
}

QString SettingsScreenState::playlistsNote() const
{
    // With no playlist or just one there is nothing to combine, so the note stays empty even while
    // the holder is loading.
    if (!m_actions || m_actions->playlists().size() < 2)
        return QString();
    if (m_actions->loading())
        return l10n().tx(QStringLiteral("Combining playlists…"), QStringLiteral("Fusion des playlists…"));
    return l10n().tx(QStringLiteral("Checked playlists are active: their channels, films and series are shown together."),
                     QStringLiteral("Les playlists cochées sont actives : leurs chaînes, films et séries sont réunis."));
}

bool SettingsScreenState::isShown() const
{
    return routeIsShown(m_navigator, m_route);
}

// Returns a copy, which a coroutine can keep across a suspension even if the holder's list
// changes; an unknown id gives nothing.
std::optional<Playlist> SettingsScreenState::playlistOf(const QString &id) const
{
    if (!m_actions)
        return std::nullopt;
    for (const Playlist &playlist : m_actions->playlists()) {
        if (playlist.id == id)
            return playlist;
    }
    return std::nullopt;
}

void SettingsScreenState::showResult(const QString &text)
{
    // Card results wait for the current notice instead of hiding it.
    NoticeCenter *center = App::instance() ? App::instance()->notices() : &notices();
    center->show(text, kSnackMs, false);
}

// The id is taken by value because the coroutine's frame must own it: a reference handed over by
// toggleCard could dangle after the first suspension.
QCoro::Task<void> SettingsScreenState::togglePlaylistFromCard(QString playlistId)
{
    QPointer<SettingsScreenState> self(this);
    QPointer<PlaylistActions> actions = m_actions;
    if (!actions)
        co_return;
    // Starts as true so that an exception is only logged. A refusal sets it to false and leads to
    // the notice; a throw leaves it true and the coroutine ends silently.
    bool accepted = true;
    try {
        auto toggling = actions->toggleActivePlaylist(playlistId);
        accepted = co_await toggling;
    } catch (...) {
        qCWarning(lcHome, "a playlist toggle failed");
    }
    if (accepted || !self || !self->isShown())
        co_return;
    self->showResult(self->l10n().tx(QStringLiteral("At least one playlist must stay active."),
                                     QStringLiteral("Au moins une playlist doit rester active.")));
}

QCoro::Task<void> SettingsScreenState::refreshPlaylistFromCard(QString playlistId)
{
    QPointer<SettingsScreenState> self(this);
    QPointer<PlaylistActions> actions = m_actions;
    // One refresh at a time: while an id is held, a request for any card, the same one included,
    // is ignored.
    if (!actions || m_refreshingId)
        co_return;
    // The name as it was when the refresh started.
    const auto playlist = playlistOf(playlistId);
    const QString name = playlist ? playlist->name : QString();
    // Set before the first suspension, so a second tap already finds it, and before cardsChanged,
    // so the rebuilt card shows as refreshing.
    m_refreshingId = playlistId;
    Q_EMIT cardsChanged();
    bool refreshed = false;
    bool diskFull = false;
    try {
        auto refreshing = actions->refreshPlaylist(playlistId);
        refreshed = co_await refreshing;
    } catch (const CatalogueDiskFullError &) {
        // Kept apart from other failures, which are logged, so that the result text can name the
        // full disk.
        diskFull = true;
    } catch (...) {
        qCWarning(lcHome, "a playlist refresh failed");
    }
    if (!self || !self->isShown())
        co_return;
    self->m_refreshingId.reset();
    Q_EMIT self->cardsChanged();
    self->showResult(playlistRefreshResultText(self->l10n(), name, refreshed, diskFull));
}

// Asks first, then removes. The playlist is looked up before the dialog opens because its name is
// needed there and again in the failure notice, when the holder's list may have changed.
QCoro::Task<void> SettingsScreenState::confirmDeletePlaylist(QString playlistId)
{
    QPointer<SettingsScreenState> self(this);
    QPointer<Navigator> navigator = m_navigator;
    const auto playlist = playlistOf(playlistId);
    if (!navigator || !playlist)
        co_return;
    const AppLocalizations &texts = l10n();
    // Refers to the local copy, which lives in the coroutine's frame, so it stays valid after both
    // suspensions.
    const QString &name = playlist->name;
    auto confirming = confirmAction(
        *navigator, texts.tx(QStringLiteral("Delete playlist?"), QStringLiteral("Supprimer la playlist\u00a0?")),
        texts.tx(QStringLiteral("“") + name +
                     QStringLiteral("” and its channels will be removed from this device. This can't be undone."),
                 QStringLiteral("« ") + name +
                     QStringLiteral(" » et ses chaînes seront supprimées de cet appareil. Cette action est irréversible.")),
        texts.tx(QStringLiteral("Delete"), QStringLiteral("Supprimer")), true);
    const bool confirmed = co_await confirming;
    // The holder may have been replaced or destroyed while the dialog was open, so it is read
    // again from the member instead of being captured earlier.
    if (!confirmed || !self || !self->isShown() || !self->m_actions)
        co_return;
    try {
        auto removing = self->m_actions->removePlaylist(playlistId);
        co_await removing;
    } catch (const PreferencesNotSavedError &) {
        // The card stays, as the playlist does.
        if (self && self->isShown()) {
            // Fetched again rather than reusing the earlier texts, since the language may have
            // changed during the wait.
            const AppLocalizations &now = self->l10n();
            self->showResult(now.tx(QStringLiteral("Couldn't delete “") + name +
                                        QStringLiteral("”: the change could not be saved."),
                                    QStringLiteral("Suppression de « ") + name +
                                        QStringLiteral(" » impossible : la modification n’a pas pu être enregistrée.")));
        }
    }
}

void SettingsScreenState::addPlaylist()
{
    if (m_navigator)
        m_navigator->pushNamedRoute(routes::addPlaylist);
}

void SettingsScreenState::changePassword()
{
    if (m_navigator)
        m_navigator->pushNamedRoute(routes::changePassword, {{QStringLiteral("forced"), false}});
}

void SettingsScreenState::signOut()
{
    // The session ends at the service too, so its token is no longer good anywhere.
    endSession(m_auth);
}

} // namespace telvora
