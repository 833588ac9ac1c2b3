import QtQuick

// A grid under the focus layer: Qt's own key navigation is off, and at least one row beyond the
// viewport is made ahead of time on each side.
GridView {
    keyNavigationEnabled: false
    cacheBuffer: Math.max(400, cellHeight * 2)
}
