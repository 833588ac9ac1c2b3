#pragma once
// The PIN pad's entry: up to four digits, the error line, and the validator that either accepts
// a complete entry (the pad closes with it) or answers a message (the entry starts again). The
// QML pad only shows this state and forwards taps and keys. UI thread only.

#include "library/parental_flows.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

namespace telvora {

inline constexpr int kPinLength = 4;

class PinPadController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the parental dialogs")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(int enteredCount READ enteredCount NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)

public:
    PinPadController(QString title, QString subtitle, ParentalDialogs::PinValidator validator,
                     QObject *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    int enteredCount() const { return int(m_entered.size()); }
    QString error() const { return m_error; }
    bool closed() const { return m_closed; }

    // A digit key; the fourth digit completes the entry.
    Q_INVOKABLE void addDigit(int digit);
    // The delete key: drops the last digit.
    Q_INVOKABLE void deleteDigit();
    // The cancel key: closes with no code.
    Q_INVOKABLE void cancel();
    // A key press or repeat: the digits of the main row and of the keypad, Backspace, and
    // Escape or Back (cancel). False for every other key, which moves focus or presses the
    // focused pad key.
    Q_INVOKABLE bool handleKey(int key);
    // The pad went away without an answer (its route closed); later input is ignored.
    void markClosed();

Q_SIGNALS:
    void changed();
    // The accepted code, or an invalid value when cancelled. Emitted once.
    void finished(const QVariant &code);

private:
    void complete();
    void close(const QVariant &code);

    QString m_title;
    QString m_subtitle;
    ParentalDialogs::PinValidator m_validator;
    QString m_entered;
    QString m_error;
    bool m_closed = false;
};

} // namespace telvora
