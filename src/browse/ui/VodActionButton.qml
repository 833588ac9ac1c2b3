import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Player

// An action of the details pages and the previews: an icon and a label, filled ("solid"),
// outlined or as text; `dense` is the previews' compact style. The icons are the player's, plus
// "circle" (an empty ring) and the season button's "doubleCheck" and "crossedCheck".
Button {
    id: control

    property string kind: "outlined"
    property string iconName: ""
    property color iconColor: labelColor
    property bool dense: false
    readonly property color labelColor: kind === "solid" ? App.theme.onAccent
                                      : kind === "text" ? App.theme.textButtonAccent
                                      : App.theme.onSurface

    leftPadding: kind === "text" ? 8 : (dense ? 12 : App.theme.buttonPaddingH)
    rightPadding: leftPadding
    topPadding: dense ? 4 : App.theme.buttonPaddingV
    bottomPadding: topPadding

    Keys.onPressed: (event) => App.pressOnOk(control, event)

    contentItem: Row {
        spacing: 8
        Item {
            visible: control.iconName !== ""
            width: control.dense ? 16 : 20
            height: width
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool ownIcon: control.iconName === "circle" || control.iconName === "doubleCheck"
                                            || control.iconName === "crossedCheck"
            PlayerIcon {
                anchors.fill: parent
                visible: !parent.ownIcon
                name: control.iconName
                color: control.iconColor
            }
            // Two ticks, or one tick struck through, on a 24-unit square.
            Canvas {
                id: ticks
                anchors.fill: parent
                visible: control.iconName === "doubleCheck" || control.iconName === "crossedCheck"
                readonly property string name: control.iconName
                readonly property color color: control.iconColor
                onNameChanged: requestPaint()
                onColorChanged: requestPaint()
                onWidthChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    if (!visible)
                        return;
                    ctx.scale(width / 24, height / 24);
                    ctx.strokeStyle = color;
                    ctx.lineWidth = 2;
                    ctx.lineCap = "round";
                    ctx.lineJoin = "round";
                    ctx.beginPath();
                    if (name === "doubleCheck") {
                        ctx.moveTo(1.5, 12.5); ctx.lineTo(6, 17); ctx.lineTo(15, 7.5);
                        ctx.moveTo(11, 16); ctx.lineTo(12, 17); ctx.lineTo(22, 7.5);
                    } else {
                        ctx.moveTo(4, 12.5); ctx.lineTo(9, 17.5); ctx.lineTo(20, 6.5);
                        ctx.moveTo(3, 3); ctx.lineTo(21, 21);
                    }
                    ctx.stroke();
                }
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                visible: control.iconName === "circle"
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: control.iconColor
            }
        }
        ThemeText {
            anchors.verticalCenter: parent.verticalCenter
            role: App.theme.labelLarge
            text: control.text
            color: control.labelColor
            opacity: control.enabled ? 1 : 0.4
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        implicitHeight: control.dense ? 32 : 40
        radius: App.theme.radius
        color: control.kind === "solid" ? App.theme.accent : "transparent"
        opacity: control.down ? 0.85 : 1
        border.width: control.kind === "outlined" ? App.theme.outlineWidth : 0
        border.color: App.theme.outline

        FocusBorder {
            shown: control.visualFocus || control.activeFocus
        }
    }
}
