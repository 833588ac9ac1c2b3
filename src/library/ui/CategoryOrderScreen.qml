import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Library

// The category order of one kind: rows dragged by their handle, moved to the top by their
// button or by a tap, or grabbed with OK, moved with up and down and dropped with OK.
Rectangle {
    id: screen
    objectName: "categoryOrderScreen"
    required property Route route
    required property Navigator navigator
    required property CategoryOrderSource source

    readonly property bool compact: width < 600

    color: App.theme.background

    CategoryOrderScreenState {
        id: order
        source: screen.source
        onMovedByKeys: (category, delta) => Qt.callLater(() => list.reveal(category, delta))
    }

    ScreenBody {
        anchors.fill: parent
        navigator: screen.navigator
        route: screen.route
        // Back while a row is held puts the order back and stays.
        canLeave: () => !order.back()

        Item {
            id: bar
            width: parent.width
            height: 56

            ToolButton {
                id: back
                objectName: "back"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: Qt.StrongFocus
                activeFocusOnTab: true
                Keys.onPressed: (event) => App.pressOnOk(back, event)
                Keys.onRightPressed: reset.forceActiveFocus()
                Keys.onDownPressed: list.focusFirstRow()
                contentItem: Text {
                    text: "←"
                    font.pixelSize: 20
                    color: App.theme.onSurface
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: App.theme.radius
                    color: back.down ? App.theme.raisedSurface : "transparent"
                    FocusBorder {
                        shown: back.activeFocus
                    }
                }
                ToolTip.visible: hovered
                ToolTip.text: App.tx("Back", "Retour")
                onClicked: if (!order.back()) screen.navigator.maybePop()
            }
            ThemeText {
                anchors.left: back.right
                anchors.leftMargin: 8
                anchors.right: reset.left
                anchors.verticalCenter: parent.verticalCenter
                role: App.theme.titleLarge
                elide: Text.ElideRight
                text: App.tx("Category order", "Ordre des catégories")
            }
            ThemeButton {
                id: reset
                objectName: "reset"
                kind: "text"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                activeFocusOnTab: true
                Keys.onLeftPressed: back.forceActiveFocus()
                Keys.onDownPressed: list.focusFirstRow()
                text: App.tx("Reset", "Réinitialiser")
                onClicked: order.reset()
            }
        }

        ThemeText {
            objectName: "noCategories"
            visible: order.rows.count === 0
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 48)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: App.theme.mutedText
            text: App.tx("No categories in this playlist.", "Aucune catégorie dans cette playlist.")
        }

        Text {
            id: hint
            objectName: "hint"
            visible: order.rows.count > 0
            anchors.top: bar.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(680, parent.width) - 32
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.family: App.theme.fontFamily
            font.pixelSize: 13
            lineHeight: 1.4
            color: App.theme.mutedText
            text: {
                const drag = App.tx("Drag a category to place it where you want, or tap the arrow to move it to the top of the list.",
                                    "Faites glisser une catégorie pour la placer où vous voulez, ou touchez la flèche pour la remonter en tête de liste.");
                if (screen.compact)
                    return drag;
                return drag + "\n" + App.tx("With a remote: press OK to grab a category, move it with up and down, press OK to drop it. Back cancels.",
                                            "À la télécommande : OK pour saisir une catégorie, haut et bas pour la déplacer, OK pour la déposer. Retour annule.");
            }
        }

        FocusPanel {
            id: panel
            visible: order.rows.count > 0
            allowedDirections: FocusPanel.Up | FocusPanel.Down
            anchors.top: hint.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            // Room on the sides for the focus border.
            width: Math.min(680, parent.width - 16)

            FocusListView {
                id: list
                objectName: "orderList"
                anchors.fill: parent
                clip: true
                model: order.rows
                property bool initialFocusGiven: false

                NumberAnimation {
                    id: scrolling
                    target: list
                    property: "contentY"
                    duration: 120
                }

                // After a move by the keys: the row keeps the focus (the list moved its item),
                // in view at the top edge when it went up and at the bottom edge when it went down.
                function reveal(category, delta) {
                    const row = order.rows.indexOf(category);
                    if (row < 0)
                        return;
                    list.currentIndex = row;
                    const moved = list.itemAtIndex(row);
                    if (moved && !moved.activeFocus)
                        moved.forceActiveFocus();
                    const from = list.contentY;
                    list.positionViewAtIndex(row, ListView.Contain);
                    const to = list.contentY;
                    if (from === to)
                        return;
                    list.contentY = from;
                    scrolling.from = from;
                    scrolling.to = to;
                    scrolling.restart();
                }
                function focusFirstRow() {
                    const first = list.itemAtIndex(0);
                    if (first) {
                        list.positionViewAtBeginning();
                        first.forceActiveFocus();
                    }
                }
                function rowOf(category) {
                    const row = order.rows.indexOf(category);
                    return row < 0 ? null : list.itemAtIndex(row);
                }

                delegate: TvFocusable {
                    id: row
                    required property int index
                    required property string name
                    required property bool grabbed
                    required property bool first
                    readonly property alias topButton: toTop

                    objectName: "orderRow:" + name
                    width: ListView.view.width
                    height: Math.max(56, label.implicitHeight + 20)
                    autofocus: first

                    onSelect: order.activate(name)
                    Keys.onPressed: (event) => {
                        if (order.handleKey(row.name, event.key, event.modifiers)) {
                            event.accepted = true;
                            return;
                        }
                        if (order.grabbed !== "")
                            return;
                        // Right reaches the row's "Move to top", Up from the first row the bar.
                        if (event.key === Qt.Key_Right && toTop.enabled) {
                            toTop.forceActiveFocus();
                            event.accepted = true;
                        } else if (event.key === Qt.Key_Up && row.index === 0 && event.modifiers === Qt.NoModifier) {
                            reset.forceActiveFocus();
                            event.accepted = true;
                        }
                    }
                    // The list's current row follows the focus, so the focus stays with a row
                    // the list moves.
                    onActiveFocusChanged: if (activeFocus) list.currentIndex = index
                    Component.onCompleted: {
                        if (first && !list.initialFocusGiven) {
                            list.initialFocusGiven = true;
                            forceActiveFocus();
                        }
                    }

                    Rectangle {
                        anchors.fill: parent
                        color: row.grabbed ? Qt.rgba(App.theme.accent.r, App.theme.accent.g, App.theme.accent.b, 0.18)
                                           : App.theme.raisedSurface
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: App.theme.outline
                    }

                    Item {
                        id: handle
                        objectName: "handle:" + row.name
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        width: 48

                        LineIcon {
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            name: row.grabbed ? "unfold" : "handle"
                            color: row.grabbed ? App.theme.accent : App.theme.mutedText
                        }
                        // The row follows the pointer through the list; the drop saves.
                        MouseArea {
                            anchors.fill: parent
                            preventStealing: true
                            cursorShape: Qt.SizeVerCursor
                            onPositionChanged: (mouse) => {
                                const at = mapToItem(list.contentItem, mouse.x, mouse.y);
                                const target = list.indexAt(list.width / 2, at.y);
                                if (target >= 0 && target !== row.index)
                                    order.dragMove(row.index, target);
                            }
                            onReleased: order.drop()
                            onCanceled: order.drop()
                        }
                    }

                    Text {
                        id: label
                        anchors.left: handle.right
                        anchors.right: toTop.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        font: App.theme.font(16, row.grabbed ? 800 : 400)
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        color: row.grabbed ? App.theme.accent : App.theme.onSurface
                        text: row.name
                    }

                    ToolButton {
                        id: toTop
                        objectName: "to the top: " + row.name
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        padding: 9
                        focusPolicy: Qt.StrongFocus
                        activeFocusOnTab: true
                        // OK presses the button; it never reaches the row, which would grab.
                        Keys.onPressed: (event) => App.pressOnOk(toTop, event)
                        Keys.onLeftPressed: row.forceActiveFocus()
                        enabled: !row.first
                        opacity: row.first ? 0.3 : 1
                        ToolTip.visible: hovered
                        ToolTip.text: App.tx("Move to top", "Placer en tête")
                        contentItem: LineIcon {
                            name: "top"
                            color: App.theme.onSurface
                        }
                        background: FocusBorder {
                            shown: toTop.activeFocus
                        }
                        onClicked: {
                            const next = order.moveToTop(row.name);
                            if (next === "")
                                return;
                            // Repeated presses pull the following categories up one by one.
                            // The list applies the move first: its current row follows the
                            // moved one and would take the focus back after the hand-over.
                            Qt.callLater(() => {
                                list.forceLayout();
                                const follower = list.rowOf(next);
                                if (follower && screen.visible)
                                    follower.topButton.forceActiveFocus();
                            });
                        }
                    }
                }
            }
        }
    }
}
