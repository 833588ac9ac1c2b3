/*
 * Holds the state that the forgotten password's form binds to: the request under way, the address
 * error and the answer text. Properties share one change signal, so a binding re-reads its value
 * whenever any of them changes.
 */
#pragma once
// The forgotten password's screen: a neutral answer whatever the address.

#include "shell/navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace telvora {

class ForgotPasswordScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool sent READ sent NOTIFY changed)
    Q_PROPERTY(QString sentMessage READ sentMessage NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)

public:
    explicit ForgotPasswordScreenState(QObject *parent = nullptr);

    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    bool sending() const { return m_sending; }
    // Derived from the optional rather than kept as a flag, so even an empty answer text counts as
    // sent.
    bool sent() const { return m_sentMessage.has_value(); }
    QString sentMessage() const { return m_sentMessage.value_or(QString()); }
    QString emailError() const { return m_emailError; }

    // Unlike send(), this does not test m_sending; a direct caller must avoid overlapping requests
    // itself.
    QCoro::Task<void> sendEmail(QString email);
    // The button and the field's send action; nothing while sending.
    Q_INVOKABLE void send(const QString &email);
    // The e-mail changed: its error goes.
    Q_INVOKABLE void emailEdited();
    Q_INVOKABLE void backToSignIn();

Q_SIGNALS:
    void changed();

private:
    // Static and given a QPointer, so that the coroutine can notice that the screen was deleted
    // while it waited.
    static QCoro::Task<void> run(QPointer<ForgotPasswordScreenState> self, QString email);
    QPointer<Navigator> m_navigator;
    bool m_sending = false;
    std::optional<QString> m_sentMessage;
    QString m_emailError;
};

} // namespace telvora
