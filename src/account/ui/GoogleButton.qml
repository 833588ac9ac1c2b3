import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell

// "Continue with Google": outlined, 48 px high, the G mark (a ring while busy).
ThemeButton {
    id: button
    property bool busy: false
    kind: "outlined"
    enabled: !busy
    implicitHeight: 48
    Layout.fillWidth: true
    Layout.preferredHeight: 48
    text: App.tx("Continue with Google", "Continuer avec Google")

    contentItem: Row {
        spacing: 12
        Item {
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            LoadingSpinner {
                anchors.centerIn: parent
                width: 16
                height: 16
                strokeWidth: 2
                // The label's colour; the button is outlined over the page's background.
                color: button.labelColor
                glyphColor: App.theme.background
                visible: button.busy
            }
            Canvas {
                anchors.fill: parent
                visible: !button.busy
                onPaint: {
                    const c = getContext("2d");
                    const colours = ["#4285F4", "#34A853", "#FBBC05", "#EA4335"];
                    c.lineWidth = 4;
                    for (let i = 0; i < 4; ++i) {
                        c.beginPath();
                        c.strokeStyle = colours[i];
                        c.arc(11, 11, 8, (i * 0.5 - 0.1) * Math.PI, ((i + 1) * 0.5 - 0.1) * Math.PI);
                        c.stroke();
                    }
                    c.fillStyle = "#4285F4";
                    c.fillRect(11, 9, 9, 4);
                }
            }
        }
        ThemeText {
            anchors.verticalCenter: parent.verticalCenter
            role: App.theme.labelLarge
            text: button.text
        }
    }
    // Centre the row in the button.
    leftPadding: Math.max(8, (width - contentItem.implicitWidth) / 2)
    rightPadding: leftPadding
}
