#pragma once
// The sign-up screen's state: its form, the terms to accept first, and its Google flow.

#include "account/entry_screen_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class SignUpScreenState : public EntryScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY changed)
    Q_PROPERTY(bool termsAccepted READ termsAccepted WRITE setTermsAccepted NOTIFY changed)

public:
    explicit SignUpScreenState(QObject *parent = nullptr);

    QString nameError() const { return m_nameError; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString confirmError() const { return m_confirmError; }
    bool termsAccepted() const { return m_termsAccepted; }
    void setTermsAccepted(bool accepted);
    Q_INVOKABLE void toggleTerms() { setTermsAccepted(!m_termsAccepted); }

    Q_INVOKABLE void submit(const QString &name, const QString &email, const QString &password, const QString &confirm);
    // The user changed a field ("name", "email", "password", "confirm"): its error goes; the
    // password's change also clears the confirmation's mismatch, which was about both.
    Q_INVOKABLE void edited(const QString &field);
    // The service's pages in the screens' language.
    Q_INVOKABLE QString termsUrl() const;
    Q_INVOKABLE QString privacyUrl() const;
    Q_INVOKABLE void openTerms() const;
    Q_INVOKABLE void openPrivacy() const;

protected:
    void onHolderChanged() override;
    bool mayStartGoogle() override;
    void finishGoogleSignUp(const AccountUser &user) override;

private:
    QString m_nameError;
    QString m_emailError;
    QString m_passwordError;
    QString m_confirmError;
    bool m_termsAccepted = false;
};

} // namespace telvora
