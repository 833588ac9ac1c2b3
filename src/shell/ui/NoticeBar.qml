import QtQuick
import Telvora.Shell

// The notice of a NoticeCenter, at the bottom of its parent, above what `clearOf` covers at
// the bottom (its `noticeInset`: a full-screen player's controls), so that both can be seen.
// Over a page that names its `noticeArea` (the home frame's content), the notice stays inside
// that area, clear of the navigation and the signed-in user beside or below it.
Rectangle {
    id: bar
    property NoticeCenter center: null
    property Item clearOf: null
    property Item page: null
    readonly property bool shown: center !== null && center.showing
    readonly property real bottomInset: clearOf && clearOf.noticeInset > 0 ? clearOf.noticeInset : 0
    readonly property Item area: clearOf === null && page !== null && page.noticeArea !== undefined ? page.noticeArea : null
    // The area's edges in the parent's coordinates, again whenever it moves or resizes.
    readonly property rect areaRect: {
        if (area === null || parent === null)
            return Qt.rect(0, 0, 0, 0);
        const size = [area.x, area.y, area.width, area.height, page.width, page.height, parent.width, parent.height];
        const corner = area.mapToItem(parent, 0, 0);
        return Qt.rect(corner.x, corner.y, area.width, area.height);
    }
    readonly property real leftInset: area !== null ? Math.max(0, areaRect.x) : 0
    readonly property real rightInset: area !== null && parent !== null ? Math.max(0, parent.width - areaRect.x - areaRect.width) : 0
    readonly property real areaBottomInset: area !== null && parent !== null ? Math.max(0, parent.height - areaRect.y - areaRect.height) : 0

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.margins: 16
    anchors.leftMargin: 16 + leftInset
    anchors.rightMargin: 16 + rightInset
    anchors.bottomMargin: 16 + Math.max(bottomInset, areaBottomInset)
    height: label.implicitHeight + 28
    color: App.theme.inverseSurface
    radius: App.theme.radius
    visible: shown
    z: 1000

    ThemeText {
        id: label
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        text: bar.center ? bar.center.text : ""
        color: App.theme.onInverseSurface
        wrapMode: Text.Wrap
    }
}
