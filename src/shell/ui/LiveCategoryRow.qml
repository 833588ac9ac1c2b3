import QtQuick
import Telvora.Shell

// A row of the live category lists: icon, title, channel count and a chevron; the highlighted
// row is tinted with a bar on its left edge.
TvFocusable {
    id: row
    // The arrows go on from the row clicked.
    focusOnClick: true
    // A LineIcon name, "" for none.
    property string icon
    property string title
    property int count
    property bool highlighted
    property bool bold
    // What the category panels change: colours of the selected row and the trailing element.
    property color titleColor: App.theme.onSurface
    property color countColor: App.theme.mutedText
    property int countPixelSize: App.theme.bodyMedium.size
    default property alias trailing: trailingSlot.data
    property bool chevronShown: true
    property int chevronGap: 8
    // The live screen's narrow pane lets a title take two lines; the row grows with it.
    property int titleLines: 1

    selected: highlighted
    implicitHeight: Math.max(content.implicitHeight, 20) + 28
    implicitWidth: 300

    Rectangle {
        anchors.fill: parent
        visible: row.highlighted
        color: Qt.rgba(App.theme.accent.r, App.theme.accent.g, App.theme.accent.b, 0.3)
    }
    Rectangle {
        visible: row.highlighted
        width: 2
        height: parent.height
        color: App.theme.accent
    }
    Rectangle {
        width: parent.width
        height: 1
        color: App.theme.outline
    }
    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        LineIcon {
            visible: row.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: row.icon
            color: row.highlighted ? App.theme.accent : App.theme.mutedText
        }
        Item {
            visible: row.icon !== ""
            width: 14
            height: 1
        }
        ThemeText {
            id: titleText
            objectName: "rowTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - x - countGap.width - countText.width - trailingBox.width
            role: App.theme.bodyLarge
            text: row.title
            // One line (or `titleLines`), cut with an ellipsis; a right-to-left name stays in the
            // column too instead of running into the count.
            elide: Text.ElideRight
            wrapMode: row.titleLines > 1 ? Text.Wrap : Text.NoWrap
            maximumLineCount: row.titleLines
            horizontalAlignment: Text.AlignLeft
            weight: row.bold ? 800 : 600
            color: row.titleColor
            // A fixed line height puts its spare space under the glyphs; half of it goes above,
            // so that the title's glyphs are centred on the icon and the count beside it.
            readonly property real spare: Math.max(0, (lineHeight - titleMetrics.height) / 2)
            topPadding: spare
            bottomPadding: -spare
            FontMetrics {
                id: titleMetrics
                font: titleText.font
            }
        }
        Item {
            id: countGap
            width: 8
            height: 1
        }
        Text {
            id: countText
            objectName: "rowCount"
            anchors.verticalCenter: parent.verticalCenter
            text: String(row.count)
            textFormat: Text.PlainText
            font.family: App.theme.monoFamily
            font.pixelSize: row.countPixelSize
            color: row.countColor
        }
        Item {
            id: trailingBox
            anchors.verticalCenter: parent.verticalCenter
            width: row.chevronGap + trailingSlot.childrenRect.width
            height: Math.max(18, trailingSlot.childrenRect.height)
            Item {
                id: trailingSlot
                x: row.chevronGap
                anchors.verticalCenter: parent.verticalCenter
                // A trailing element placed above the slot's top (the panels' action button)
                // widens what it holds upwards: the held elements' centre is the row's.
                anchors.verticalCenterOffset: -childrenRect.y
                width: childrenRect.width
                height: childrenRect.height
                LineIcon {
                    objectName: "rowChevron"
                    visible: row.chevronShown
                    width: row.chevronShown ? 18 : 0
                    height: 18
                    name: "chevron"
                    color: App.theme.mutedText
                }
            }
        }
    }
}
