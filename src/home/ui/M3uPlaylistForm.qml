import QtQuick
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Account
import Telvora.Home

// The M3U link tab: name and link, the link test's result, then Import and Test link.
Flickable {
    id: form
    required property ImportPlaylistScreenState screenState
    property alias nameText: nameField.text
    property alias linkText: linkField.text

    function submit() {
        Focus.dropTextFocus(form);
        form.screenState.importM3u(nameField.text, linkField.text);
    }
    function test() {
        Focus.dropTextFocus(form);
        form.screenState.testLink(linkField.text);
    }

    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        y: 24
        width: Math.min(480, form.width - 40)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16

        AccountField {
            id: nameField
            objectName: "m3uNameField"
            label: App.tx("Playlist name", "Nom de la playlist")
            error: form.screenState.m3uNameError
            onAccepted: linkField.input.forceActiveFocus()
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            AccountField {
                id: linkField
                objectName: "m3uLinkField"
                label: App.tx("M3U / M3U8 URL", "URL M3U / M3U8")
                input.font.family: App.theme.monoFamily
                input.font.pixelSize: 13
                input.inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                onAccepted: form.screenState.doneOnLink(nameField.text, linkField.text)
            }
            ThemeText {
                Layout.fillWidth: true
                role: App.theme.labelSmall
                color: App.theme.mutedText
                wrapMode: Text.Wrap
                text: App.tx("Paste the link provided by your provider. HTTPS recommended.",
                             "Collez le lien fourni par votre fournisseur. HTTPS recommandé.")
            }
        }
        Rectangle {
            objectName: "m3uTestBox"
            Layout.fillWidth: true
            visible: form.screenState.testShown
            implicitHeight: testLines.implicitHeight + 24
            color: "transparent"
            radius: App.theme.radius
            border.width: 1
            border.color: form.screenState.testFailed ? App.theme.error : App.theme.outline
            Column {
                id: testLines
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 4
                Text {
                    objectName: "m3uTestTitle"
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: form.screenState.testTitle
                    font: App.theme.font(13, form.screenState.testFailed ? 400 : 800)
                    color: form.screenState.testFailed ? App.theme.error : App.theme.onSurface
                }
                Text {
                    visible: !form.screenState.testFailed
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: form.screenState.testDetail
                    font: App.theme.font(13, 400)
                    color: App.theme.mutedText
                }
            }
        }
        ThemeText {
            objectName: "m3uFormError"
            Layout.fillWidth: true
            visible: form.screenState.m3uFormError !== ""
            text: form.screenState.m3uFormError
            color: App.theme.error
            wrapMode: Text.Wrap
        }
        BusyButton {
            objectName: "importButton"
            text: form.screenState.importText
            busy: form.screenState.busy
            onClicked: form.submit()
        }
        ThemeButton {
            objectName: "testLinkButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            kind: "outlined"
            enabled: !form.screenState.busy
            text: App.tx("Test link", "Tester le lien")
            onClicked: form.test()
        }
    }
}
