#pragma once
// Logical window placement to physical pixels for a monitor's DPI.

namespace telvora::host {

struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowPlacement &) const = default;
};

// Each value times dpi / 96, truncated towards zero (the window manager takes whole pixels).
WindowPlacement ScaleForDpi(const WindowPlacement &logical, unsigned dpi);

} // namespace telvora::host
