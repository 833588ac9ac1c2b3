/*
 * Tests the rules behind live channel browsing: which channels a selection shows and in what
 * order, how wide the panes are, how channel pages open and when a touch counts as recent. The
 * channel queries run on a state built by hand in fixture() and varied with copyWith. Most tests
 * are tables of cases run by one loop, a row giving the input and the expected result. The two
 * test classes install a ManualClock as the app clock and take it out again in TearDown, so
 * results that depend on time are repeatable.
 */
#include "base/clock.h"
#include "browse/live_browse.h"
#include "shell/ui/tap_tracker.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace telvora;

namespace {

// In microseconds, the unit of setMicros() and advanceMicros(). Usage times in the fixture and the
// age of a touch are both measured from this moment.
constexpr qint64 kNow = 1'700'000'000'000'000;

// The name is also the tail of the URL, so url("s1") is the address of channel("s1", ...). Both
// helpers must keep the same prefix, or the favourites, recents and usage below would match no
// row.
ChannelPtr channel(const QString &name, std::optional<QString> category)
{
    return std::make_shared<const Channel>(name, QStringLiteral("http://tv.example/") + name, std::nullopt, category);
}

QString url(const char *name)
{
    return QStringLiteral("http://tv.example/") + QLatin1String(name);
}

// Keeps the order of the rows, so comparing the result with an expected list checks the ranking as
// well as the membership.
QStringList namesOf(const CatalogueListPtr<Channel> &list)
{
    QStringList names;
    for (const ChannelPtr &row : allRowsOf(*list))
        names.append(row->name());
    return names;
}

Playlist playlist(const QString &id)
{
    return Playlist{id, QStringLiteral("List ") + id, PlaylistSourceType::m3u, std::nullopt, 0, std::nullopt};
}

// Eight channels: three in Sport, two in News (controlled), two in an adult category, one
// without a category. Favourites and recents each hold a hidden channel and a URL without a row.
ChannelsState fixture()
{
    const std::optional<QString> none;
    // The categories are interleaved on purpose: a result in list order (s1, s2, u1, s3) then
    // differs from one grouped by category.
    std::vector<ChannelPtr> rows{
        channel("s1", QStringLiteral("Sport")),   channel("n1", QStringLiteral("News")),
        channel("s2", QStringLiteral("Sport")),   channel("x1", QStringLiteral("XXX Hot")),
        channel("u1", none),                      channel("n2", QStringLiteral("News")),
        channel("s3", QStringLiteral("Sport")),   channel("x2", QStringLiteral("XXX Hot")),
    };
    // All entries carry the same time, so only the first number separates them: s3 with 5 ranks
    // before u1 with 2. The hidden n2 has the highest number, 9, and would lead the ranking if it
    // were not filtered out. Channels without an entry follow in list order.
    auto usage = std::make_shared<UsageMap>();
    usage->emplace(url("s3"), UsageEntry(5, kNow));
    usage->emplace(url("u1"), UsageEntry(2, kNow));
    usage->emplace(url("n2"), UsageEntry(9, kNow));
    // Only the fields named here differ from the initial state. The favourites start with s2 and
    // end with s1, the reverse of the list order, so a query that sorted them by row would fail.
    return ChannelsState::initial().copyWith({
        .playlists = std::make_shared<const QList<Playlist>>(QList<Playlist>{playlist("a"), playlist("b"), playlist("c")}),
        .activeKey = QStringLiteral("b"),
        .activeIds = QStringList{QStringLiteral("b")},
        .categoryOrder = std::make_shared<const QStringList>(QStringList{QStringLiteral("Sport")}),
        .itemUsage = usage,
        .channels = MemoryList<Channel>::create(std::move(rows)),
        .controlledCategories = std::make_shared<const OrderedTextSet>(OrderedTextSet::fromList({QStringLiteral("News")})),
        .favouriteUrls = std::make_shared<const OrderedTextSet>(
            OrderedTextSet::fromList({url("s2"), url("n1"), url("gone"), url("u1"), url("x2"), url("s1")})),
        .recentUrls = std::make_shared<const QStringList>(
            QStringList{url("u1"), url("x1"), url("s3"), url("gone"), url("s1")}),
    });
}

// The app clock is given the address of a member, so TearDown has to set it back to null before
// the test object is destroyed.
class LiveBrowseRules : public ::testing::Test {
protected:
    void SetUp() override { setAppClock(&clock); }
    void TearDown() override { setAppClock(nullptr); }
    ManualClock clock{kNow};
};

} // namespace

// Each query turns its answer into a string list, even a count or a label, so that one loop can
// compare them all. Expected values follow from the rows in fixture(): of eight channels, two
// controlled and two adult ones are hidden, which leaves 4.
TEST_F(LiveBrowseRules, QueriesOfTheChannelsState)
{
    const ChannelsState base = fixture();
    // Releasing News moves n1 and n2 to the visible part, while the adult category stays hidden.
    // That is why n1 returns to its place between s2 and u1 in the favourites.
    const ChannelsState uncontrolled = base.copyWith({.controlledCategories = noControlledCategories()});
    auto active = [&](QStringList ids) { return base.copyWith({.activeIds = ids}); };
    // Builds a query for one selection. The inner lambda copies kind and category because it is
    // stored in the case table and runs after this call has returned.
    auto selection = [](BrowseKind kind, std::optional<QString> category = std::nullopt) {
        return [kind, category](const ChannelsState &s) {
            return namesOf(channelsOfSelection(s, LiveBrowseSelection{kind, category}));
        };
    };
    using Query = std::function<QStringList(const ChannelsState &)>;
    const struct {
        const char *name;
        ChannelsState state;
        Query query;
        QStringList expected;
    } cases[] = {
        {"visible count: no controlled or adult channel", base,
         [](const ChannelsState &s) { return QStringList{QString::number(s.visibleChannelCount())}; }, {"4"}},
        {"visible channels in list order", base, [](const ChannelsState &s) { return namesOf(s.visibleChannels()); },
         {"s1", "s2", "u1", "s3"}},
        {"favourites in the set's order, hidden ones and unknown URLs left out", base,
         [](const ChannelsState &s) { return namesOf(s.favoriteChannels()); }, {"s2", "u1", "s1"}},
        {"recents newest first, hidden ones left out", base,
         [](const ChannelsState &s) { return namesOf(s.recentChannels()); }, {"u1", "s3", "s1"}},
        {"all: the used ones first by score, the used hidden one left out", base, selection(BrowseKind::all),
         {"s3", "u1", "s1", "s2"}},
        {"favorites", base, selection(BrowseKind::favorites), {"s2", "u1", "s1"}},
        {"recent", base, selection(BrowseKind::recent), {"u1", "s3", "s1"}},
        {"a visible category, ranked", base, selection(BrowseKind::category, QStringLiteral("Sport")),
         {"s3", "s1", "s2"}},
        {"a controlled category comes from the hidden part, ranked", base,
         selection(BrowseKind::category, QStringLiteral("News")), {"n2", "n1"}},
        {"an adult category comes from the hidden part", base,
         selection(BrowseKind::category, QStringLiteral("XXX Hot")), {"x1", "x2"}},
        {"a category selection without a name: the channels without a category", base,
         selection(BrowseKind::category), {"u1"}},
        {"counts of a controlled and of a visible category", base,
         [](const ChannelsState &s) {
             // A count is given for a hidden category too: News has n1 and n2 although neither is
             // in the visible list.
             return QStringList{QString::number(s.categoryItemCount(QStringLiteral("News"))),
                                QString::number(s.categoryItemCount(QStringLiteral("Sport")))};
         },
         {"2", "3"}},
        {"ordered categories: only visible ones", base,
         [](const ChannelsState &s) { return *s.orderedCategories(); }, {"Sport"}},
        {"ordered categories: the pinned prefix first, the adult one never", uncontrolled,
         [](const ChannelsState &s) { return *s.orderedCategories(); }, {"Sport", "News"}},
        {"released: its favourite counts again", uncontrolled,
         [](const ChannelsState &s) { return namesOf(s.favoriteChannels()); }, {"s2", "n1", "u1", "s1"}},
        {"label without an active playlist", active({}), [](const ChannelsState &s) { return QStringList{s.playlistsLabel()}; },
         {"Playlist"}},
        {"label of one active playlist: its name", active({"c"}),
         [](const ChannelsState &s) { return QStringList{s.playlistsLabel()}; }, {"List c"}},
        {"label of two active playlists, an unknown id ignored", active({"c", "zz", "a"}),
         [](const ChannelsState &s) { return QStringList{s.playlistsLabel()}; }, {"2 playlists"}},
        {"active playlists in stored order", active({"c", "a"}),
         [](const ChannelsState &s) {
             // The ids are active as c, a but the playlists are stored as a, b, c, so the expected
             // order a, c shows that the stored order decides.
             QStringList ids;
             for (const Playlist &p : s.activePlaylists())
                 ids.append(p.id);
             return ids;
         },
         {"a", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.query(c.state), c.expected);
    }
}

TEST_F(LiveBrowseRules, QueriesGiveTheSameListsForTheSameState)
{
    // The comparisons in this test are between list pointers, not contents. Asking twice for the
    // same state must give the same list object, which lets callers tell by a cheap pointer check
    // that nothing changed.
    const ChannelsState state = fixture();
    const CatalogueListPtr<Channel> favorites = state.favoriteChannels();
    const CatalogueListPtr<Channel> recents = state.recentChannels();
    EXPECT_EQ(state.favoriteChannels(), favorites) << "asking for the recents in between changes nothing";
    EXPECT_EQ(state.recentChannels(), recents);
    EXPECT_EQ(state.allChannelsRanked(), state.allChannelsRanked());
    EXPECT_EQ(state.orderedCategories(), state.orderedCategories());
    // Replaces the usage alone. The ranking depends on it and must be a new list, while the
    // favourites follow their own set and must remain the very same object in the copied state.
    const ChannelsState used = state.copyWith({.itemUsage = std::make_shared<const UsageMap>()});
    EXPECT_NE(used.allChannelsRanked(), state.allChannelsRanked()) << "new usage, new ranking";
    EXPECT_EQ(used.favoriteChannels(), state.favoriteChannels()) << "the favourites' order ignores usage";
}

// French takes the singular for zero as well as for one, unlike English. The row with 1234 also
// fixes that no thousands separator is inserted.
TEST(LiveTexts, ChannelCountWords)
{
    const AppLocalizationsEn en;
    const AppLocalizationsFr fr;
    const struct {
        qint64 count;
        const char *english;
        const char *french;
    } cases[] = {
        {0, "0 channels", "0 chaîne"},
        {1, "1 channel", "1 chaîne"},
        {2, "2 channels", "2 chaînes"},
        {1234, "1234 channels", "1234 chaînes"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(channelCountText(en, c.count), QString::fromUtf8(c.english));
        EXPECT_EQ(channelCountText(fr, c.count), QString::fromUtf8(c.french));
    }
}

// The channel pane is 0 wide without a selection, even when a channel is set. With a selection,
// 243 at width 900 is 27 % of it; at 700 that share would be 189 and the pane stays at 240, at
// 2000 it would be 540 and stops at 360. The content equals the given width except at 700 with
// both areas open, where it grows to 800 and has to scroll.
TEST(LiveLayout, BrowserPaneWidths)
{
    const struct {
        double width;
        bool selection;
        bool channel;
        double category;
        double channels;
        double content;
    } cases[] = {
        {700, true, true, 200, 240, 800},  {700, true, false, 200, 240, 700}, {700, false, false, 200, 0, 700},
        {900, true, true, 200, 243, 900},  {2000, true, true, 300, 360, 2000}, {600, false, true, 200, 0, 600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const LiveBrowserWidths w = liveBrowserWidths(c.width, c.selection, c.channel);
        EXPECT_DOUBLE_EQ(w.categoryPane, c.category);
        EXPECT_DOUBLE_EQ(w.channelPane, c.channels);
        EXPECT_DOUBLE_EQ(w.content, c.content);
    }
}

// The width times the factor, kept between 220 and the given maximum: 600 × 0.28 = 168 becomes
// 220, 1000 × 0.28 = 280 is kept, and 1500 × 0.28 = 420 is cut to 340.
TEST(LiveLayout, SidePanelWidths)
{
    const struct {
        double width;
        double factor;
        double maximum;
        double expected;
    } cases[] = {
        {600, 0.28, 340, 220}, {1000, 0.28, 340, 280}, {1500, 0.28, 340, 340},
        {700, 0.24, 300, 220}, {1000, 0.24, 300, 240}, {2000, 0.24, 300, 300},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(sidePanelWidth(c.width, c.factor, c.maximum), c.expected) << c.width << " " << c.factor;
}

// Rows count as 64 high and one row is left above the current channel, so index 9 gives 8 × 64 =
// 512. Index 0, index 1 and -1 for no current channel all start at the top.
TEST(LiveLayout, ChannelListStartsWithTheCurrentChannelSecond)
{
    const std::pair<qsizetype, double> cases[] = {{0, 0}, {1, 0}, {2, 64}, {9, 512}, {-1, 0}};
    for (const auto &[index, offset] : cases)
        EXPECT_DOUBLE_EQ(channelListInitialOffset(index), offset) << index;
}

// Only a page opened from the channel list changes its route kind with the TV flag. From a
// category the kind is plain either way, and text focus is left alone.
TEST(LiveLayout, ChannelPagesOpenWithTheirRouteKinds)
{
    const struct {
        ChannelPageOrigin origin;
        bool tv;
        bool compactPage;
        RouteKind kind;
        bool dropTextFocus;
    } cases[] = {
        {ChannelPageOrigin::channelList, false, true, RouteKind::standard, true},
        {ChannelPageOrigin::channelList, true, true, RouteKind::plain, true},
        {ChannelPageOrigin::channelCategory, false, false, RouteKind::plain, false},
        {ChannelPageOrigin::channelCategory, true, false, RouteKind::plain, false},
    };
    for (const auto &c : cases) {
        const ChannelPageOpening opening = channelPageOpening(c.origin, c.tv);
        EXPECT_EQ(opening.compactPage, c.compactPage);
        EXPECT_EQ(opening.routeKind, c.kind);
        EXPECT_EQ(opening.dropTextFocus, c.dropTextFocus);
    }
}

// An empty category name is treated like a missing one: both lead to the selection of all
// channels, not to a category with an empty name.
TEST(LiveSelection, ZappingTakesTheChannelsCategory)
{
    EXPECT_EQ(selectionOfChannel(*channel("a", QStringLiteral("Kids"))), LiveBrowseSelection::ofCategory("Kids"));
    EXPECT_EQ(selectionOfChannel(*channel("b", QString())), LiveBrowseSelection::all());
    EXPECT_EQ(selectionOfChannel(*channel("c", std::nullopt)), LiveBrowseSelection::all());
    EXPECT_NE(LiveBrowseSelection::ofCategory("Kids"), LiveBrowseSelection::ofCategory("News"));
    // The extra parentheses keep the comma inside the braces from being read as a separator of the
    // macro's arguments.
    EXPECT_NE((LiveBrowseSelection{BrowseKind::favorites, std::nullopt}), LiveBrowseSelection::all());
}

namespace {

// TapTracker is one instance shared by the whole process, so it is reset both before and after a
// test; otherwise a press from one test would count in the next. The events are sent straight to a
// window, without a real device.
class OpenedByTouch : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAppClock(&clock);
        TapTracker::instance().resetForTests();
        TapTracker::registerGlobal();
    }
    void TearDown() override
    {
        TapTracker::instance().resetForTests();
        setAppClock(nullptr);
    }
    void touchDown()
    {
        const QEventPoint point(1, QEventPoint::State::Pressed, QPointF(10, 10), QPointF(10, 10));
        QTouchEvent event(QEvent::TouchBegin, &touchScreen, Qt::NoModifier, {point});
        QCoreApplication::sendEvent(&window, &event);
    }
    void mouseDown()
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }

    ManualClock clock{kNow};
    QWindow window;
    QPointingDevice touchScreen{QStringLiteral("test touch"), 4712, QInputDevice::DeviceType::TouchScreen,
                                QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0};
};

} // namespace

// A touch counts while less than 800,000 microseconds have passed: 799,999 is still recent,
// exactly 800,000 is not.
TEST_F(OpenedByTouch, OnlyARecentTouch)
{
    EXPECT_FALSE(openedByTouch()) << "nothing recorded";
    const struct {
        const char *name;
        bool touch;
        qint64 laterMicros;
        bool expected;
    } cases[] = {
        {"touch 799 ms ago", true, 799'000, true},
        {"touch 799.999 ms ago", true, 799'999, true},
        {"touch 800 ms ago", true, 800'000, false},
        {"mouse at once", false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case moved the clock forward, so each case starts again from the same
        // moment. For the mouse case this is also the time of the earlier touches, so a false
        // result there shows that the mouse press replaced the touch.
        clock.setMicros(kNow);
        c.touch ? touchDown() : mouseDown();
        // Makes sure the press was recorded at all, so that an expected false comes from its age
        // or its kind and not from an event that never arrived.
        ASSERT_TRUE(TapTracker::instance().hasPointerDown());
        clock.advanceMicros(c.laterMicros);
        EXPECT_EQ(openedByTouch(), c.expected);
    }
}
