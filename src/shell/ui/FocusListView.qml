import QtQuick

// A list under the focus layer: Qt's own key navigation is off (the panels move the focus), and
// rows beyond the viewport are made ahead of time, so that a move past the last visible row
// finds its candidate.
ListView {
    keyNavigationEnabled: false
    cacheBuffer: 400
}
