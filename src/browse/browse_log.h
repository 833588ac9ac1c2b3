#pragma once
// The logging category of browse (see base/base_log.h for the levels and what never goes in).

#include <QLoggingCategory>

namespace telvora {

Q_DECLARE_LOGGING_CATEGORY(lcBrowse)

} // namespace telvora
