/*
 * Holds one flag that trigger raises and take reads and lowers.
 */
#include "shell/ui/fullscreen_request.h"

namespace telvora {

void FullscreenRequest::trigger()
{
    // Set before the signal, so a handler can call take at once.
    m_pending = true;
    Q_EMIT triggered();
}

bool FullscreenRequest::take()
{
    const bool was = m_pending;
    m_pending = false;
    return was;
}

} // namespace telvora
