/*
 * Checks the two import forms, starts their adds and link tests on the shared PlaylistActions, and
 * turns its state into texts for the page. A submit trims the fields, publishes the name error,
 * starts the add and waits for it, then closes the screen if no form error is left. Both the
 * actions object and this state can go away during the wait, so they are held through weak
 * pointers.
 */
#include "home/import_playlist_screen_state.h"

#include "home/home_shell_state.h"
#include "home/home_texts.h"
#include "shell/app.h"
#include "shell/localization.h"

#include <QTimer>

namespace telvora {

std::optional<QString> validatePlaylistName(const AppLocalizations &l10n, const PlaylistActions &actions,
                                            const QString &name)
{
    const QString trimmed = name.trimmed();
    // The blank check comes first, so isNameTaken is asked only about a real, trimmed name.
    if (trimmed.isEmpty())
        return l10n.tx(QStringLiteral("Name required"), QStringLiteral("Nom requis"));
    if (actions.isNameTaken(trimmed))
        return l10n.tx(QStringLiteral("This name is already used by another playlist"),
                       QStringLiteral("Ce nom est déjà utilisé par une autre playlist"));
    return std::nullopt;
}

ImportPlaylistScreenState::ImportPlaylistScreenState(QObject *parent) : QObject(parent) {}

ImportPlaylistScreenState::~ImportPlaylistScreenState()
{
    // Right after the current task: a running add or test is superseded (an add deletes what
    // it wrote) and the next screen starts clean.
    if (QPointer<PlaylistActions> actions = m_actions) {
        // The lambda leaves out this, which is gone by the time it runs. With the actions object
        // as context, the call is dropped if that object is destroyed first.
        QTimer::singleShot(0, actions.data(), [actions] {
            if (actions)
                actions->cancelFormRequests();
        });
    }
}

void ImportPlaylistScreenState::setActions(PlaylistActions *actions)
{
    if (m_actions == actions)
        return;
    // Without this the former object's changes would still reach the page. When the new one is
    // null, nothing is connected.
    QObject::disconnect(m_actionsConnection);
    m_actions = actions;
    if (actions)
        m_actionsConnection = QObject::connect(actions, &PlaylistActions::changed, this, &ImportPlaylistScreenState::changed);
    // Two signals, because the properties computed from the actions object, such as busy and the
    // test texts, listen to changed and not to inputsChanged.
    Q_EMIT inputsChanged();
    Q_EMIT changed();
}

void ImportPlaylistScreenState::setNavigator(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    Q_EMIT inputsChanged();
}

void ImportPlaylistScreenState::setRoute(Route *route)
{
    if (m_route == route)
        return;
    m_route = route;
    Q_EMIT inputsChanged();
}

const AppLocalizations &ImportPlaylistScreenState::l10n() const
{
    return App::instance() ? App::instance()->localizations() : currentLocalizations();
}

bool ImportPlaylistScreenState::testShown() const
{
    // Tests whether a count is present, not its value, so a test that found 0 channels still shows
    // the box.
    return m_actions && (m_actions->testedCount() || m_actions->testError());
}

bool ImportPlaylistScreenState::testFailed() const
{
    return m_actions && m_actions->testError().has_value();
}

QString ImportPlaylistScreenState::testTitle() const
{
    if (!m_actions)
        return QString();
    // The error goes first, in line with testFailed: if a count is present too, the box shows the
    // error.
    if (const auto error = m_actions->testError())
        return *error;
    if (const auto count = m_actions->testedCount())
        return detectedChannelsText(l10n(), *count);
    return QString();
}

QString ImportPlaylistScreenState::testDetail() const
{
    if (!m_actions || m_actions->testError() || !m_actions->testedCount())
        return QString();
    return l10n().tx(QStringLiteral("The link works correctly."), QStringLiteral("Le lien répond correctement."));
}

QString ImportPlaylistScreenState::importText() const
{
    return importButtonText(l10n(), m_actions ? m_actions->testedCount() : std::nullopt);
}

bool ImportPlaylistScreenState::isShown() const
{
    return routeIsShown(m_navigator, m_route);
}

QCoro::Task<void> ImportPlaylistScreenState::submitM3u(QString name, QString link)
{
    // The fields arrive by value because this coroutine goes on after its caller has returned,
    // when references to the caller's strings could be dead.
    QPointer<ImportPlaylistScreenState> self(this);
    QPointer<PlaylistActions> actions = m_actions;
    if (!actions)
        co_return;
    name = name.trimmed();
    link = link.trimmed();
    // The result is stored even when the name is fine, which clears the error of an earlier try.
    // An empty link stops the submit below without a message.
    m_m3uNameError = validatePlaylistName(l10n(), *actions, name);
    Q_EMIT changed();
    if (m_m3uNameError || link.isEmpty())
        co_return;
    // Set before the add starts, so an error reported at any point of it appears under this form.
    m_addingForm = Form::m3u;
    auto adding = actions->addM3uPlaylist(link, name);
    co_await adding;
    // The screen may have been destroyed during the wait; no member may be touched before this
    // check.
    if (self)
        self->closeAfterImport();
}

QCoro::Task<void> ImportPlaylistScreenState::connectXtream(QString name, QString server, QString username,
                                                            QString password)
{
    QPointer<ImportPlaylistScreenState> self(this);
    QPointer<PlaylistActions> actions = m_actions;
    if (!actions)
        co_return;
    name = name.trimmed();
    server = server.trimmed();
    username = username.trimmed();
    password = password.trimmed();
    m_xtreamNameError = validatePlaylistName(l10n(), *actions, name);
    Q_EMIT changed();
    // Only the name has an error text; a missing server, username or password just ends the
    // attempt.
    if (m_xtreamNameError || server.isEmpty() || username.isEmpty() || password.isEmpty())
        co_return;
    XtreamCredentials credentials{server, username, password};
    m_addingForm = Form::xtream;
    auto adding = actions->addXtreamPlaylist(std::move(credentials), name);
    co_await adding;
    if (self)
        self->closeAfterImport();
}

void ImportPlaylistScreenState::importM3u(const QString &name, const QString &link)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    submitM3u(name, link);
}

void ImportPlaylistScreenState::importXtream(const QString &name, const QString &server, const QString &username,
                                             const QString &password)
{
    connectXtream(name, server, username, password);
}

void ImportPlaylistScreenState::testLink(const QString &link)
{
    const QString trimmed = link.trimmed();
    if (m_actions && !trimmed.isEmpty())
        m_actions->testM3uLink(trimmed);
}

void ImportPlaylistScreenState::doneOnLink(const QString &name, const QString &link)
{
    // The busy check is made here and not in importM3u, which starts an add whenever it is called.
    if (!busy())
        importM3u(name, link);
}

void ImportPlaylistScreenState::doneOnPassword(const QString &name, const QString &server, const QString &username,
                                               const QString &password)
{
    if (!busy())
        importXtream(name, server, username, password);
}

void ImportPlaylistScreenState::closeAfterImport()
{
    // The add returns no result, so success is read from the absence of a form error. A screen
    // already off the stack is left alone. Without a navigator or route isShown is true, and close
    // then does nothing.
    if (!isShown() || !m_actions || m_actions->formError())
        return;
    close();
}

void ImportPlaylistScreenState::close()
{
    // Passes its own route, which need not be the top one if another screen was opened during the
    // add.
    if (m_navigator && m_route)
        m_navigator->popRoute(m_route);
}

} // namespace telvora
