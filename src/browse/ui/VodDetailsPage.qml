import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Player
import Telvora.Browse

// The frame of a film's or a series' page: the poster, the title, the facts, the page's actions,
// then the synopsis and the panel's rows once they are in, below them what the page adds, and
// last the page's list rows (a season's episodes), made only near the viewport.
// Wide, a "Back" button leads the content; compact, a top bar holds only the back arrow.
Rectangle {
    id: page
    required property Route route
    required property Navigator navigator
    // Handed to the player pages it opens (tests play on the fake back-end).
    property PlayerController playerController: null
    readonly property alias context: screenContext

    // The page's state: its name, ratingText, facts, synopsis and rows are shown.
    property QtObject pageState
    // The poster's name among the page's objects, its address, and its width wide and compact.
    property string posterObjectName: "poster"
    property string posterUrl
    property real posterWidth: 260
    property real compactPosterWidth: 180
    property bool loading: false
    // The synopsis and the rows, once the details are in.
    property bool detailsShown: !loading
    // The buttons beside the poster, and what stands below the poster and its column.
    property alias actions: actionRow.data
    property alias sections: content.data
    readonly property real contentWidth: content.width
    readonly property real contentX: content.x
    // The rows under the sections, one delegate each, made as they come near the viewport; the
    // delegate places itself at `contentX`, `contentWidth` wide.
    property alias listModel: scroller.model
    property alias listDelegate: scroller.delegate
    readonly property alias listView: scroller

    // The size class of the media once the frame has set it, else of the page itself.
    readonly property bool compact: App.mediaWidth > 0 ? App.compactScreen : width < 600

    color: App.theme.background

    NavigatorVodScreenContext {
        id: screenContext
        navigator: page.navigator
        route: page.route
        playerController: page.playerController
    }

    ScreenBody {
        anchors.fill: parent
        navigator: page.navigator
        route: page.route

        DetailsBackBar {
            id: topBar
            visible: page.compact
            arrowOnly: true
            width: parent.width
            height: visible ? 56 : 0
            navigator: page.navigator
        }

        // The header scrolls with the rows: it stands in the list's content where the list's
        // header leaves it room, made once, while the rows are made and dropped as they scroll.
        FocusListView {
            id: scroller
            objectName: "detailsScroller"
            y: topBar.height
            width: parent.width
            height: parent.height - y
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            // A header that grows or shrinks (the details came in) moves the list's top, and the
            // list then keeps its rows about where they were: a view that showed the top goes
            // back to it once the list is laid out. Only a scroll of its own (the user's, a
            // focus move's) takes the view from the top.
            property bool topShown: true
            property bool relayout: false
            property real laidOrigin: originY
            onContentYChanged: {
                if (!relayout && originY === laidOrigin)
                    topShown = contentY <= originY + 0.5;
            }
            onOriginYChanged: {
                laidOrigin = originY;
                if (relayout)
                    return;
                relayout = true;
                Qt.callLater(function () {
                    scroller.relayout = false;
                    if (scroller.topShown && !scroller.moving)
                        scroller.positionViewAtBeginning();
                });
            }
            header: Item {
                width: scroller.width
                height: 24 + content.height + (scroller.count > 0 ? 16 : 0)
            }
            footer: Item {
                width: scroller.width
                height: 24
            }

            Column {
                id: content
                objectName: "detailsContent"
                parent: scroller.contentItem
                x: Math.max(20, (scroller.width - width) / 2)
                y: (scroller.headerItem ? scroller.headerItem.y : 0) + 24
                width: Math.min(980, scroller.width - 40)
                spacing: 16

                DetailsBackBar {
                    visible: !page.compact
                    navigator: page.navigator
                }

                Item {
                    width: content.width
                    height: page.compact ? poster.height + 20 + details.height : Math.max(poster.height, details.height)

                    VodPoster {
                        id: poster
                        objectName: page.posterObjectName
                        x: page.compact ? (parent.width - width) / 2 : 0
                        width: page.compact ? page.compactPosterWidth : page.posterWidth
                        url: page.posterUrl
                        name: page.pageState.name
                    }

                    Column {
                        id: details
                        x: page.compact ? 0 : poster.width + 28
                        y: page.compact ? poster.height + 20 : 0
                        width: parent.width - x
                        spacing: 14

                        ThemeText {
                            objectName: "title"
                            width: parent.width
                            role: App.theme.headlineSmall
                            text: page.pageState.name
                            wrapMode: Text.Wrap
                        }
                        FactsLine {
                            objectName: "facts"
                            width: parent.width
                            visible: ratingText !== "" || facts.length > 0
                            ratingText: page.pageState.ratingText
                            facts: page.pageState.facts
                        }
                        Flow {
                            id: actionRow
                            width: parent.width
                            spacing: 10
                        }
                        LoadingSpinner {
                            objectName: "detailsLoading"
                            visible: page.loading
                            width: 28
                            height: 28
                        }
                        ThemeText {
                            objectName: "synopsis"
                            visible: page.detailsShown
                            width: parent.width
                            role: App.theme.bodyLarge
                            text: page.pageState.synopsis
                            wrapMode: Text.Wrap
                        }
                        DetailRowsColumn {
                            objectName: "detailRows"
                            visible: page.detailsShown
                            width: parent.width
                            rows: page.pageState.rows
                        }
                    }
                }
            }
        }
    }
}
