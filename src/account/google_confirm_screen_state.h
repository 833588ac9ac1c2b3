#pragma once
// The confirmation page of a new Google identity.

#include "account/account_api_client.h"
#include "account/google_sign_in.h"
#include "shell/navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace telvora {

// The confirmation page of a new Google identity: the account is created only by its button;
// it closes with the created AccountUser, or with nothing when the user goes back.
class GoogleConfirmScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY changed)
    Q_PROPERTY(QString initialName READ initialName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)

public:
    explicit GoogleConfirmScreenState(QObject *parent = nullptr);

    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    Route *route() const { return m_route; }
    // The route's arguments carry the Google account (idToken, name, email).
    void setRoute(Route *route);
    QString initialName() const { return m_account.name.value_or(QString()); }
    QString email() const { return m_account.email.value_or(QString()); }
    bool busy() const { return m_busy; }
    QString nameError() const { return m_nameError; }

    void setAccount(GoogleAccount account);
    QCoro::Task<void> confirmName(QString name);
    // The button and the name's done action; nothing while busy.
    Q_INVOKABLE void confirm(const QString &name);
    // The name changed: its error goes.
    Q_INVOKABLE void nameEdited();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> run(QPointer<GoogleConfirmScreenState> self, std::shared_ptr<AccountService> service,
                                 QString idToken, QString name);
    QPointer<Navigator> m_navigator;
    QPointer<Route> m_route;
    GoogleAccount m_account;
    std::shared_ptr<AccountService> m_service;
    bool m_busy = false;
    QString m_nameError;
};

} // namespace telvora
