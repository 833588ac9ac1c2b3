#pragma once
// The logging category of home (see base/base_log.h for the levels and what never goes in).

#include <QLoggingCategory>

namespace telvora {

Q_DECLARE_LOGGING_CATEGORY(lcHome)

} // namespace telvora
