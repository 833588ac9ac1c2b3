#pragma once
// The logging categories of base: its own, and the trace of traceEvent. Debug is off unless the
// logging rules turn it on (QT_LOGGING_RULES="telvora.*.debug=true"); warnings always show.
// Nothing logged carries a URL with credentials, a password or a token.

#include <QLoggingCategory>

namespace telvora {

Q_DECLARE_LOGGING_CATEGORY(lcBase)
Q_DECLARE_LOGGING_CATEGORY(lcTrace)

} // namespace telvora
