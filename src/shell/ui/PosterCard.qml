import QtQuick
import Telvora.Shell

// A film or series poster: a 2:3 box with the picture (the title while there is none), the
// favourite and rating badges, the selected border and, after key input, the focus border
// outside the box; the title under it.
TvFocusable {
    id: card
    property string title
    property string imageUrl
    // A number, or undefined for none.
    property var rating
    property bool favourite
    // Runs when the card has the focus and the highlight mode is (or becomes) traditional.
    signal keyFocus()

    readonly property bool highlighted: focused && FocusHighlight.traditional
    readonly property color amber: "#FFC107"

    showHighlight: false
    autofocus: false
    implicitWidth: 150
    implicitHeight: poster.height + 6 + caption.height

    onFocusChange: function (hasFocus) {
        if (hasFocus && FocusHighlight.traditional)
            card.keyFocus();
    }
    Connections {
        target: FocusHighlight
        enabled: card.focused && card.visible
        function onTraditionalChanged() {
            if (FocusHighlight.traditional)
                card.keyFocus();
        }
    }

    Item {
        id: poster
        objectName: "poster"
        width: card.width
        height: card.width * 1.5

        Rectangle {
            anchors.fill: parent
            color: App.theme.raisedSurface
            border.width: 1
            border.color: App.theme.outline
        }
        // Cover crops the picture to the box itself: no clipping item, which would cost every
        // frame for every card on screen.
        LogoImage {
            anchors.fill: parent
            url: card.imageUrl
            fit: LogoImage.Cover
            decodeWidth: 360
            // Sized to the box by the image.
            placeholder: Text {
                objectName: "posterTitle"
                padding: 8
                text: card.title
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                font: App.theme.font(12, 700)
                color: App.theme.mutedText
            }
        }
        Rectangle {
            objectName: "favouriteBadge"
            visible: card.favourite
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
            width: 14 + 6
            height: 14 + 6
            color: Qt.rgba(0, 0, 0, 0.72)
            BadgeStar {
                objectName: "favouriteStar"
                anchors.centerIn: parent
                width: 14
                height: 14
                color: card.amber
            }
        }
        Rectangle {
            objectName: "ratingBadge"
            readonly property string text: CardTexts.rating(card.rating)
            visible: text !== ""
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 6
            width: ratingRow.implicitWidth + 12
            height: ratingRow.implicitHeight + 4
            color: Qt.rgba(0, 0, 0, 0.72)
            Row {
                id: ratingRow
                anchors.centerIn: parent
                spacing: 3
                BadgeStar {
                    objectName: "ratingStar"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 11
                    height: 11
                    color: card.amber
                }
                Text {
                    objectName: "ratingText"
                    text: parent.parent.text
                    textFormat: Text.PlainText
                    color: "white"
                    font: App.theme.font(11, 700)
                }
            }
        }
        Rectangle {
            objectName: "selectedBorder"
            anchors.fill: parent
            visible: card.selected
            color: "transparent"
            border.width: 2
            border.color: App.theme.accent
        }
        Rectangle {
            objectName: "focusBorder"
            visible: card.highlighted
            z: 1
            anchors.fill: parent
            anchors.margins: -App.theme.focusBorderWidth
            color: "transparent"
            border.width: App.theme.focusBorderWidth
            border.color: App.theme.focusColor
        }
    }
    Text {
        id: caption
        objectName: "caption"
        y: poster.height + 6
        width: card.width
        text: card.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font: App.theme.font(12, 600)
        color: App.theme.onSurface
    }
}
