import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Sources
import Telvora.Library
import Telvora.Browse

// The search destination ("/search"): the scope chips, the field, and the results as one
// scrolling list of lines: channel runs as channel grids, film and series runs as poster grids,
// every other row as a list row of bounded width. The rules live in SearchScreenState.
Item {
    id: screen
    objectName: "searchScreen"
    required property Route route
    required property Navigator navigator
    required property ChannelsHolder channels
    required property FilmsHolder films
    required property SeriesHolder series
    required property CatalogueNavigation catalogue

    readonly property bool compact: SearchKeys.compact(Window.width)
    // The chips and the field: left-aligned, centred on a compact layout.
    readonly property real fieldWidth: Math.min(640, width - 40)
    readonly property real fieldX: compact ? (width - fieldWidth) / 2 : 20
    readonly property var channelLayout: GridLayouts.channel(App.mediaWidth > 0 ? App.mediaWidth : Window.width, results.width - 40, 1.0)
    readonly property var posterLayout: GridLayouts.poster(results.width - 40, 1.0)
    readonly property real listWidth: Math.min(compact ? 720 : 960, results.width)

    SearchScreenState {
        id: searchState
        channels: screen.channels
        films: screen.films
        series: screen.series
        navigator: screen.navigator
        catalogue: screen.catalogue
        onScrollToTopRequested: resultList.positionViewAtBeginning()
        onFocusFieldRequested: field.forceActiveFocus()
        onFocusChipsRequested: screen.focusChips()
        onReleaseFieldFocusRequested: {
            if (field.activeFocus)
                Focus.dropTextFocus(field);
        }
        onTextChanged: {
            if (field.text !== searchState.text)
                field.text = searchState.text;
        }
    }
    readonly property alias screenState: searchState
    Binding {
        target: searchState.results
        property: "channelColumns"
        value: screen.channelLayout.columns
    }
    Binding {
        target: searchState.results
        property: "posterColumns"
        value: screen.posterLayout.columns
    }

    // The chips panel's remembered chip, else the chosen one, else the first.
    function focusChips() {
        Focus.requestFocusInPanels(chipRepeater.itemAt(0));
    }

    Rectangle {
        anchors.fill: parent
        color: App.theme.background
    }

    TvTraversalPolicy {
        anchors.fill: parent
        ordered: true

        TvTraversalPolicy {
            id: chipsPart
            order: 0
            y: 16
            width: parent.width
            height: 34

            FocusPanel {
                id: chipsPanel
                objectName: "searchChips"
                key: "searchChips"
                anchors.fill: parent
                allowedDirections: FocusPanel.Right

                Flickable {
                    id: chipsFlick
                    anchors.fill: parent
                    contentWidth: chipRow.width + 40
                    contentHeight: height
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    Row {
                        id: chipRow
                        x: screen.compact ? Math.max(20, (chipsFlick.width - width) / 2) : 20
                        spacing: 8

                        // Down goes to the field, held or not; the panel keeps the rest.
                        Keys.onPressed: (event) => {
                            if (event.key !== Qt.Key_Down)
                                return;
                            event.accepted = true;
                            field.forceActiveFocus();
                        }

                        Repeater {
                            id: chipRepeater
                            model: searchState.chipLabels
                            delegate: SearchChip {
                                required property int index
                                required property string modelData
                                objectName: "searchChip-" + index
                                // The labels follow the language.
                                label: App.language.length >= 0 ? searchState.chipLabels[index] : ""
                                chosen: searchState.scope === index
                                onSelect: searchState.selectScope(index)
                            }
                        }
                    }
                }
            }
        }

        TvTraversalPolicy {
            order: 1
            x: screen.fieldX
            y: chipsPart.y + chipsPart.height + 14
            width: screen.fieldWidth
            height: field.height

            ThemeTextField {
                id: field
                objectName: "searchField"
                width: parent.width
                rightPadding: clearButton.visible ? 44 : 12
                placeholderText: App.tx("Search channels, programmes, movies, series and their categories…",
                                        "Rechercher chaînes, programmes, films, séries et leurs catégories…")
                maximumLength: searchState.maxTextLength
                EnterKey.type: Qt.EnterKeySearch
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextEdited: searchState.text = text
                onAccepted: {
                    searchState.submit();
                    if (App.isTvDevice) {
                        Focus.afterNextFrame(field, function () {
                            if (!SearchKeys.move(field, Qt.Key_Down))
                                screen.focusChips();
                        });
                    } else {
                        Focus.dropTextFocus(field);
                    }
                }
                // Left from the start of the text leaves the field; held Left stays in it.
                Keys.onPressed: (event) => {
                    if (event.key !== Qt.Key_Left || event.isAutoRepeat)
                        return;
                    if (!SearchKeys.leftLeaves(field.cursorPosition, field.selectionStart, field.selectionEnd))
                        return;
                    event.accepted = true;
                    SearchKeys.move(field, Qt.Key_Left);
                }

                ToolButton {
                    id: clearButton
                    objectName: "searchClear"
                    visible: field.text !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    padding: 6
                    focusPolicy: Qt.NoFocus
                    activeFocusOnTab: false
                    contentItem: LineIcon {
                        name: "close"
                        lineWidth: 1.8
                        color: App.theme.mutedText
                    }
                    background: Item {}
                    onClicked: searchState.clear()
                }
            }
        }

        TvTraversalPolicy {
            id: resultsPart
            order: 2
            y: chipsPart.y + chipsPart.height + 14 + field.height + 16
            width: parent.width
            height: parent.height - y

            FocusPanel {
                id: results
                objectName: "searchResults"
                anchors.fill: parent
                allowedDirections: FocusPanel.Up | FocusPanel.Down

                FocusListView {
                    id: resultList
                    objectName: "searchResultList"
                    anchors.fill: parent
                    clip: true
                    bottomMargin: 24
                    boundsBehavior: Flickable.StopAtBounds
                    // Dragging the results closes the on-screen keyboard.
                    onDraggingChanged: {
                        if (dragging)
                            Qt.inputMethod.hide();
                    }
                    model: searchState.results

                    delegate: Item {
                        id: line
                        required property string kind
                        required property int first
                        required property int count
                        // The line's first row.
                        required property searchRow row

                        width: ListView.view.width
                        height: kind === "channels" ? screen.channelLayout.cellHeight + screen.channelLayout.rowSpacing
                              : kind === "list" ? listBox.height
                              : screen.posterLayout.cellHeight + screen.posterLayout.rowSpacing

                        Row {
                            x: 20
                            spacing: screen.channelLayout.columnSpacing
                            Repeater {
                                model: line.kind === "channels" ? line.count : 0
                                delegate: ChannelGridTile {
                                    readonly property int rowIndex: line.first + index
                                    objectName: "searchChannel-" + rowIndex
                                    width: screen.channelLayout.cellWidth
                                    height: screen.channelLayout.cellHeight
                                    channel: searchState.results.row(rowIndex).channel
                                    holder: screen.channels
                                    onSelect: searchState.open(rowIndex, screen.compact)
                                }
                            }
                        }
                        Row {
                            x: 20
                            spacing: screen.posterLayout.columnSpacing
                            Repeater {
                                model: line.kind === "films" || line.kind === "series" ? line.count : 0
                                delegate: PosterCard {
                                    required property int index
                                    readonly property int rowIndex: line.first + index
                                    readonly property searchRow item: searchState.results.row(rowIndex)
                                    objectName: "searchPoster-" + rowIndex
                                    width: screen.posterLayout.cellWidth
                                    height: screen.posterLayout.cellHeight
                                    title: item.text
                                    imageUrl: item.image
                                    rating: item.rating
                                    onSelect: searchState.open(rowIndex, screen.compact)
                                }
                            }
                        }
                        // A list row of its type; the row made reads `row` and `first` here.
                        ComponentSlot {
                            id: listBox
                            readonly property searchRow row: line.row
                            readonly property int first: line.first
                            visible: line.kind === "list"
                            x: screen.compact ? (line.width - width) / 2 : 0
                            width: screen.listWidth
                            sourceComponent: !visible ? null
                                           : row.type === "header" ? headerRow
                                           : row.type === "category" ? categoryRow
                                           : row.type === "programme" ? programmeRow
                                           : row.type === "loading" ? loadingRow
                                           : row.type === "note" ? noteRow
                                           : null
                        }
                    }
                }
            }
        }
    }

    Component {
        id: headerRow
        Item {
            height: 40
            ThemeText {
                objectName: "searchHeader-" + first
                x: 20
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                width: parent.width - 40
                role: App.theme.labelSmall
                color: App.theme.mutedText
                text: row.text
                elide: Text.ElideRight
            }
        }
    }
    Component {
        id: categoryRow
        SearchCategoryTile {
            objectName: "searchCategory-" + first
            name: row.text
            count: row.itemCount
            live: row.live
            onSelect: searchState.open(first, screen.compact)
        }
    }
    Component {
        id: programmeRow
        SearchProgrammeTile {
            objectName: "searchProgramme-" + first
            channel: row.channel
            title: row.text
            detail: row.detail
            progress: row.progress
            onSelect: searchState.open(first, screen.compact)
        }
    }
    Component {
        id: loadingRow
        Item {
            height: 44
            LoadingSpinner {
                id: spinner
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
            }
            Text {
                objectName: "searchLoading-" + first
                x: spinner.x + spinner.width + 10
                width: parent.width - x - 20
                anchors.verticalCenter: parent.verticalCenter
                text: row.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: App.theme.fontFamily
                font.pixelSize: 13
                color: App.theme.mutedText
            }
        }
    }
    Component {
        id: noteRow
        Item {
            height: noteColumn.height + 20
            Column {
                id: noteColumn
                x: 20
                y: 10
                width: parent.width - 40
                spacing: 10
                Text {
                    objectName: "searchNote-" + first
                    width: parent.width
                    text: row.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: App.theme.fontFamily
                    font.pixelSize: 13
                    color: App.theme.mutedText
                }
                ComponentSlot {
                    sourceComponent: row.retry ? retryButton : null
                }
            }
        }
    }
    Component {
        id: retryButton
        ThemeButton {
            objectName: "searchRetry"
            kind: "outlined"
            text: App.tx("Retry", "Réessayer")
            onClicked: searchState.retry()
        }
    }

    Component.onCompleted: {
        Focus.afterNextFrame(screen, function () {
            if (!screen.visible)
                return;
            searchState.firstFrameShown();
            if (!App.isTvDevice || screen.navigator.top === screen.route)
                field.forceActiveFocus();
        });
    }
}
