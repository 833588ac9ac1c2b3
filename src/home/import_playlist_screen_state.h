#pragma once
// The playlist import screen ("/add-playlist"): its two forms' checks and actions over the
// channels holder, whose state (busy, form error, link test) it shows. The screen closes
// itself after a successful add; when it goes, the holder's form requests are cancelled right
// after the current task.

#include "library/playlist_actions.h"
#include "shell/navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

class AppLocalizations;

// The name check of both forms, on the trimmed name; none when the name is usable.
std::optional<QString> validatePlaylistName(const AppLocalizations &l10n, const PlaylistActions &actions,
                                            const QString &name);

class ImportPlaylistScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::PlaylistActions *actions READ actions WRITE setActions NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString formError READ formError NOTIFY changed)
    // The add's error under the form that started it, never under the other tab's.
    Q_PROPERTY(QString m3uFormError READ m3uFormError NOTIFY changed)
    Q_PROPERTY(QString xtreamFormError READ xtreamFormError NOTIFY changed)
    Q_PROPERTY(QString m3uNameError READ m3uNameError NOTIFY changed)
    Q_PROPERTY(QString xtreamNameError READ xtreamNameError NOTIFY changed)
    // The test box: shown after a test; `testFailed` frames it in the error colour.
    Q_PROPERTY(bool testShown READ testShown NOTIFY changed)
    Q_PROPERTY(bool testFailed READ testFailed NOTIFY changed)
    Q_PROPERTY(QString testTitle READ testTitle NOTIFY changed)
    Q_PROPERTY(QString testDetail READ testDetail NOTIFY changed)
    Q_PROPERTY(QString importText READ importText NOTIFY changed)

public:
    explicit ImportPlaylistScreenState(QObject *parent = nullptr);
    ~ImportPlaylistScreenState() override;

    PlaylistActions *actions() const { return m_actions; }
    void setActions(PlaylistActions *actions);
    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    Route *route() const { return m_route; }
    void setRoute(Route *route);

    bool busy() const { return m_actions && m_actions->busy(); }
    QString formError() const { return m_actions ? m_actions->formErrorText() : QString(); }
    QString m3uFormError() const { return m_addingForm == Form::m3u ? formError() : QString(); }
    QString xtreamFormError() const { return m_addingForm == Form::xtream ? formError() : QString(); }
    QString m3uNameError() const { return m_m3uNameError.value_or(QString()); }
    QString xtreamNameError() const { return m_xtreamNameError.value_or(QString()); }
    bool testShown() const;
    bool testFailed() const;
    QString testTitle() const;
    QString testDetail() const;
    QString importText() const;

    // Import, Connect, Test link; the text focus is dropped by the page first.
    QCoro::Task<void> submitM3u(QString name, QString link);
    QCoro::Task<void> connectXtream(QString name, QString server, QString username, QString password);
    Q_INVOKABLE void importM3u(const QString &name, const QString &link);
    Q_INVOKABLE void importXtream(const QString &name, const QString &server, const QString &username,
                                  const QString &password);
    Q_INVOKABLE void testLink(const QString &link);
    // The keyboards' Done actions: nothing while busy.
    Q_INVOKABLE void doneOnLink(const QString &name, const QString &link);
    Q_INVOKABLE void doneOnPassword(const QString &name, const QString &server, const QString &username,
                                    const QString &password);
    // The close button and back.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    const AppLocalizations &l10n() const;
    void closeAfterImport();
    bool isShown() const;

    enum class Form { none, m3u, xtream };
    // The form whose add ran last: the holder's error is that form's.
    Form m_addingForm = Form::none;
    QPointer<PlaylistActions> m_actions;
    QPointer<Navigator> m_navigator;
    QPointer<Route> m_route;
    std::optional<QString> m_m3uNameError;
    std::optional<QString> m_xtreamNameError;
    QMetaObject::Connection m_actionsConnection;
};

} // namespace telvora
