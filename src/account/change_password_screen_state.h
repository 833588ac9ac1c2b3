#pragma once
// The change of password, voluntary from the settings or forced after a sign-in with a
// temporary password, where signing out is the only other way out.

#include "account/auth_holder.h"
#include "shell/navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace telvora {

class ChangePasswordScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::AuthHolder *auth READ auth WRITE setAuth NOTIFY changed)
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(bool forced READ forced WRITE setForced NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool obscure READ obscure WRITE setObscure NOTIFY changed)
    Q_PROPERTY(QString newError READ newError NOTIFY changed)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY changed)

public:
    explicit ChangePasswordScreenState(QObject *parent = nullptr);

    AuthHolder *auth() const { return m_auth; }
    void setAuth(AuthHolder *auth);
    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    bool forced() const { return m_forced; }
    void setForced(bool forced);
    bool saving() const { return m_saving; }
    bool obscure() const { return m_obscure; }
    void setObscure(bool obscure);
    QString newError() const { return m_newError; }
    QString confirmError() const { return m_confirmError; }

    QCoro::Task<void> savePassword(QString current, QString next, QString confirm);
    // The button and the confirmation's done action; nothing while saving.
    Q_INVOKABLE void save(const QString &current, const QString &next, const QString &confirm);
    // The user changed a field ("new", "confirm"): its error goes; the new password's change
    // also clears the confirmation's mismatch.
    Q_INVOKABLE void edited(const QString &field);
    // Forced mode: tells the service without waiting and signs out locally at once.
    Q_INVOKABLE void signOut();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> run(QPointer<ChangePasswordScreenState> self, std::optional<QString> current, QString next);
    QPointer<AuthHolder> m_auth;
    QPointer<Navigator> m_navigator;
    bool m_forced = false;
    bool m_saving = false;
    bool m_obscure = true;
    QString m_newError;
    QString m_confirmError;
};

} // namespace telvora
