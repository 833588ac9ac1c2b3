import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell

// A row of the films', series' and controlled categories' panels. With an action icon the
// chevron gives way to a small button that pointers use; the remote never lands on it.
LiveCategoryRow {
    id: row
    // A LineIcon name, "" for the chevron.
    property string actionIcon
    property string actionTooltip
    signal action()

    highlighted: selected
    bold: selected
    titleColor: selected ? App.theme.accent : App.theme.onSurface
    countColor: selected ? App.theme.accent : App.theme.mutedText
    countPixelSize: 12
    chevronShown: actionIcon === ""
    chevronGap: 4

    ToolButton {
        objectName: "rowAction"
        visible: row.actionIcon !== ""
        width: visible ? 28 : 0
        height: 28
        y: -5
        padding: 5
        focusPolicy: Qt.NoFocus
        activeFocusOnTab: false
        ToolTip.visible: hovered && row.actionTooltip !== ""
        ToolTip.text: row.actionTooltip
        contentItem: LineIcon {
            name: row.actionIcon
            color: App.theme.mutedText
        }
        // No button face: the icon alone, tinted under the pointer.
        background: Rectangle {
            radius: width / 2
            color: parent.hovered || parent.down ? App.theme.raisedSurface : "transparent"
        }
        onClicked: row.action()
    }
}
