import QtQuick
import Telvora.Shell

// A 2:3 poster or cover, the name centred while there is no picture.
Rectangle {
    id: poster
    property string url: ""
    property string name: ""
    property int decodeWidth: 400

    height: width * 1.5
    color: App.theme.raisedSurface
    border.width: 1
    border.color: App.theme.outline
    radius: App.theme.radius
    clip: true

    LogoImage {
        anchors.fill: parent
        anchors.margins: 1
        url: poster.url
        fit: LogoImage.Cover
        decodeWidth: poster.decodeWidth
        placeholder: Item {
            Text {
                anchors.fill: parent
                anchors.margins: 10
                text: poster.name
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                maximumLineCount: 5
                elide: Text.ElideRight
                font: App.theme.font(13, 700)
                color: App.theme.mutedText
            }
        }
    }
}
