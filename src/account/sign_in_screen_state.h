#pragma once
// The sign-in screen's state: its form, its Google flow and, on the root route, the quit guard.

#include "account/entry_screen_state.h"
#include "shell/navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class SignInScreenState : public EntryScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The page's route: a back request on it goes through the quit guard while the page lives.
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY inputsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)

public:
    explicit SignInScreenState(QObject *parent = nullptr);
    ~SignInScreenState() override;

    Route *route() const { return m_route; }
    void setRoute(Route *route);
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }

    // The button and the password field's done action; nothing while a sign-in is under way.
    Q_INVOKABLE void submit(const QString &email, const QString &password);
    // The user changed a field ("email", "password"): its error goes.
    Q_INVOKABLE void edited(const QString &field);
    Q_INVOKABLE void openForgotPassword(const QString &email);
    Q_INVOKABLE void openSignUp();

    // After any sign-in: "/init" in place of this route, or the forced password page alone.
    static void continueAfterSignIn(Navigator *navigator, const AccountUser &user);

protected:
    void onHolderChanged() override;
    void finishGoogleSignUp(const AccountUser &user) override;

private:
    void guardRoute();
    void releaseGuard();

    QPointer<Route> m_route;
    QPointer<Route> m_guarded;
    QString m_emailError;
    QString m_passwordError;
};

} // namespace telvora
