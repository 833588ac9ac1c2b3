/*
 * Scales a window's position and size by one factor: at 120 DPI it is 1.25, so 10 gives 12.
 */
#include "dpi_scale.h"

namespace telvora::host {

WindowPlacement ScaleForDpi(const WindowPlacement &logical, unsigned dpi)
{
    const double scale = dpi / 96.0;
    auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

} // namespace telvora::host
