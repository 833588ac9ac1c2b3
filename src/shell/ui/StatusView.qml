import QtQuick
import QtQuick.Layouts
import Telvora.Shell

// A busy or failure message, with Retry when a retry action is given.
Item {
    id: view
    property string message: ""
    property bool busy: false
    property var onRetry: null

    implicitWidth: column.implicitWidth + 64
    implicitHeight: column.implicitHeight + 64

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, view.width - 64)
        spacing: 0

        LoadingSpinner {
            visible: view.busy
            strokeWidth: 3
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 20
        }
        ThemeText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: App.theme.mutedText
            text: view.message
        }
        ThemeButton {
            id: retry
            objectName: "statusRetry"
            visible: view.onRetry !== null
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            text: App.tx("Retry", "Réessayer")
            onClicked: view.onRetry()
            onVisibleChanged: if (visible) forceActiveFocus()
            // Made already failed: no change of visibility comes to hand it the focus.
            Component.onCompleted: if (view.onRetry !== null) forceActiveFocus()
        }
    }
}
