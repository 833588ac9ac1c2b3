/*
 * Keeps each error's text twice, as UTF-8 for what() and as a QString.
 */
#include "base/errors.h"

namespace telvora {

AppError::AppError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

DatabaseError::DatabaseError(const QString &message, int code) : AppError(message), m_code(code)
{
}

} // namespace telvora
