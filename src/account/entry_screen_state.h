#pragma once
// What the sign-in and sign-up screens share: their holders, the navigator and the Google flow.

#include "account/account_entry.h"
#include "account/auth_holder.h"
#include "shell/navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace telvora {

// What the entry screens share: their holders, the navigator, the Google flow.
class EntryScreenState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(telvora::AuthHolder *auth READ auth WRITE setAuth NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool googleBusy READ googleBusy NOTIFY changed)

public:
    EntryScreenState(EntryHolder::Kind kind, QObject *parent);

    AuthHolder *auth() const { return m_auth; }
    void setAuth(AuthHolder *auth);
    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    EntryHolder &holder() { return m_holder; }
    bool busy() const { return m_holder.busy(); }
    bool googleBusy() const { return m_googleBusy; }

    // The Google button: never fails; every failure is a notice.
    QCoro::Task<void> runGoogleFlow();
    Q_INVOKABLE void continueWithGoogle();

Q_SIGNALS:
    void inputsChanged();
    void changed();

protected:
    virtual void onHolderChanged() = 0;
    // Sign-up only: the terms must be accepted first.
    virtual bool mayStartGoogle() { return true; }
    virtual void finishGoogleSignUp(const AccountUser &user) = 0;
    void setGoogleBusy(bool busy);

    EntryHolder m_holder;
    QPointer<AuthHolder> m_auth;
    QPointer<Navigator> m_navigator;

private:
    static QCoro::Task<void> googleFlow(QPointer<EntryScreenState> self);
    bool m_googleBusy = false;
};

} // namespace telvora
