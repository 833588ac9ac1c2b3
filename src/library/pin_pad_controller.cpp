/*
 * Collects digits from taps and keys, and on the fourth asks the validator whether to close with
 * the code or start over. Once m_closed is set, input changes nothing more.
 */
#include "library/pin_pad_controller.h"

namespace telvora {

PinPadController::PinPadController(QString title, QString subtitle, ParentalDialogs::PinValidator validator,
                                   QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_subtitle(std::move(subtitle)), m_validator(std::move(validator))
{
}

void PinPadController::addDigit(int digit)
{
    if (m_closed || digit < 0 || digit > 9 || m_entered.size() >= kPinLength)
        return;
    m_entered.append(QChar(u'0' + digit));
    m_error.clear();
    // Sent before the check, so the pad can show the fourth digit even when the entry is then
    // cleared.
    Q_EMIT changed();
    if (m_entered.size() == kPinLength)
        complete();
}

void PinPadController::complete()
{
    const std::optional<QString> message = m_validator ? m_validator(m_entered) : std::nullopt;
    if (!message) {
        close(m_entered);
        return;
    }
    m_entered.clear();
    m_error = *message;
    Q_EMIT changed();
}

void PinPadController::deleteDigit()
{
    if (m_closed || m_entered.isEmpty())
        return;
    m_entered.chop(1);
    m_error.clear();
    Q_EMIT changed();
}

void PinPadController::cancel()
{
    if (!m_closed)
        close(QVariant());
}

bool PinPadController::handleKey(int key)
{
    // Keypad digits carry the same key codes as the main row, with the keypad modifier.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        addDigit(key - Qt::Key_0);
        return true;
    }
    switch (key) {
    case Qt::Key_Backspace:
        deleteDigit();
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Back:
        cancel();
        return true;
    default:
        return false;
    }
}

// Unlike cancel(), this doesn't emit finished.
void PinPadController::markClosed()
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT changed();
}

void PinPadController::close(const QVariant &code)
{
    // The entry stays as it is while the pad closes.
    m_closed = true;
    Q_EMIT changed();
    Q_EMIT finished(code);
}

} // namespace telvora
