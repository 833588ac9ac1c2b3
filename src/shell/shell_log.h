#pragma once
// The logging category of shell (see base/base_log.h for the levels and what never goes in).

#include <QLoggingCategory>

namespace telvora {

Q_DECLARE_LOGGING_CATEGORY(lcShell)

} // namespace telvora
