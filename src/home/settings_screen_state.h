#pragma once
// The settings screen ("/settings", the Preferences destination): the account card, the
// playlist cards with their activation, refresh (one at a time) and deletion, the account
// actions and the version line. It changes no data itself: every action goes to the holder
// that owns the data. Results that arrive after the screen has closed are dropped.

#include "account/auth_holder.h"
#include "library/playlist_actions.h"
#include "shell/navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

class AppLocalizations;

// A stored playlist's card.
struct PlaylistCardFields {
    Q_GADGET
    // A delegate's property cannot be named "id".
    Q_PROPERTY(QString playlistId MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool active MEMBER active)
    Q_PROPERTY(bool refreshing MEMBER refreshing)
    Q_PROPERTY(QString sourceLine MEMBER sourceLine)
    // Empty without an expiry.
    Q_PROPERTY(QString expiryLine MEMBER expiryLine)
    Q_PROPERTY(bool expired MEMBER expired)

public:
    QString id;
    QString name;
    bool active = false;
    bool refreshing = false;
    QString sourceLine;
    QString expiryLine;
    bool expired = false;
};

// "v" + version + " (" + build number + ")".
QString versionLine(const QString &version, const QString &buildNumber);

class SettingsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::PlaylistActions *actions READ actions WRITE setActions NOTIFY inputsChanged)
    Q_PROPERTY(telvora::AuthHolder *auth READ auth WRITE setAuth NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY inputsChanged)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY userChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY userChanged)
    // One card per playlist, in stored order.
    Q_PROPERTY(telvora::RowsModel *cards READ cardsModel CONSTANT)
    // Shown with two playlists or more; empty otherwise.
    Q_PROPERTY(QString playlistsNote READ playlistsNote NOTIFY cardsChanged)
    Q_PROPERTY(QString refreshingPlaylistId READ refreshingPlaylistIdText NOTIFY cardsChanged)
    // Empty until the version is known, or when it cannot be read.
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionChanged)

public:
    explicit SettingsScreenState(QObject *parent = nullptr);

    PlaylistActions *actions() const { return m_actions; }
    void setActions(PlaylistActions *actions);
    AuthHolder *auth() const { return m_auth; }
    void setAuth(AuthHolder *auth);
    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    Route *route() const { return m_route; }
    void setRoute(Route *route);

    bool hasUser() const;
    QString userName() const;
    QString userEmail() const;
    QString initials() const;
    std::vector<PlaylistCardFields> cards() const;
    RowsModel *cardsModel() { return &m_cards; }
    QString playlistsNote() const;
    std::optional<QString> refreshingPlaylistId() const { return m_refreshingId; }
    QString refreshingPlaylistIdText() const { return m_refreshingId.value_or(QString()); }
    QString versionText() const { return m_version; }

    QCoro::Task<void> togglePlaylistFromCard(QString playlistId);
    QCoro::Task<void> refreshPlaylistFromCard(QString playlistId);
    QCoro::Task<void> confirmDeletePlaylist(QString playlistId);
    Q_INVOKABLE void toggleCard(const QString &playlistId) { togglePlaylistFromCard(playlistId); }
    Q_INVOKABLE void refreshCard(const QString &playlistId) { refreshPlaylistFromCard(playlistId); }
    Q_INVOKABLE void deleteCard(const QString &playlistId) { confirmDeletePlaylist(playlistId); }
    Q_INVOKABLE void addPlaylist();
    Q_INVOKABLE void changePassword();
    Q_INVOKABLE void signOut();

    // Whether the screen is still shown: its route is still on the stack.
    bool isShown() const;

Q_SIGNALS:
    void inputsChanged();
    void userChanged();
    void cardsChanged();
    void versionChanged();

private:
    const AppLocalizations &l10n() const;
    std::optional<Playlist> playlistOf(const QString &id) const;
    void showResult(const QString &text);

    QPointer<PlaylistActions> m_actions;
    QPointer<AuthHolder> m_auth;
    QPointer<Navigator> m_navigator;
    QPointer<Route> m_route;
    std::optional<QString> m_refreshingId;
    QString m_version;
    QMetaObject::Connection m_actionsConnection;
    QMetaObject::Connection m_authConnection;
    RowsOf<PlaylistCardFields> m_cards{"playlistId", this};
};

} // namespace telvora
