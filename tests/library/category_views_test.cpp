/*
 * Checks how a catalogue list is split into a visible and a hidden part and how the categories of
 * each part are ordered and counted. The controlled names, plus those that read as adult, decide
 * what is hidden; the split then feeds the ordering and the counts. Results are remembered by the
 * identity of the objects passed in, so many checks compare pointers and not contents. The same
 * split runs over lists in memory and over database lists, and the controlled names are tested
 * through their cache and the preferences.
 */
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/list_fixture.h"
#include "catalogue/writer.h"
#include "library/category_views.h"
#include "library/controlled_categories.h"
#include "library_fixture.h"

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// The address is built from the name, so channels with different names also differ in address. A
// null category means that the channel has none.
ChannelPtr channel(const QString &name, std::optional<QString> category)
{
    return std::make_shared<const Channel>(name, QStringLiteral("http://tv.example/") + name, std::nullopt, category);
}

// One channel per category entry, named c0, c1, ...
CatalogueListPtr<Channel> channels(const QList<std::optional<QString>> &categories)
{
    std::vector<ChannelPtr> rows;
    for (const std::optional<QString> &category : categories)
        rows.push_back(channel(QStringLiteral("c%1").arg(rows.size()), category));
    return MemoryList<Channel>::create(std::move(rows));
}

// Each call makes a new set object, even for equal names. The memo tests rely on this, as a new
// object must not find an old result.
ControlledSetPtr controlled(const QStringList &names)
{
    return std::make_shared<const OrderedTextSet>(OrderedTextSet::fromList(names));
}

// A row without a category becomes "-", so that it still shows in a comparison and is not silently
// lost.
QStringList categoriesOfRows(const CatalogueListPtr<Channel> &list)
{
    QStringList out;
    for (const auto &row : allRowsOf(*list))
        out.append(row->category().value_or(QStringLiteral("-")));
    return out;
}

} // namespace

TEST(AdultCategories, DetectedByMarksAndWholeWords)
{
    // The number 18 needs a plus and no digit beside it: "Films18+" counts, "118+" and "Top 18" do
    // not. Words have to match whole, so "Sex-Education" counts through its hyphen and "SEXUALITY"
    // does not. "ADULT SWIM" alone is let through, but an added XXX still marks it.
    const std::pair<const char *, bool> cases[] = {
        {"ADULT SWIM", false},     {"ADULT SWIM XXX", true}, {"Adult Swim", false},  {"18+", true},
        {"18 +", true},            {"+18 Movies", true},     {"FILMS 18 PLUS", true}, {"Plus 18", true},
        {"Films18+", true},        {"118+", false},          {"2018", false},         {"Top 18", false},
        {"Adultes", true},         {"Érotique", true},       {"SEXY HITS", true},     {"SEXUALITY", false},
        {"ADULTERY", false},       {"Sport", false},         {"xxx", true},           {"Cinéma X-Files", false},
        {"FR| PORNO", true},       {"Sex-Education", true},
    };
    for (const auto &[name, adult] : cases)
        EXPECT_EQ(isAdultCategory(QString::fromUtf8(name)), adult) << name;
}

TEST(ParentalSplit, HidesControlledAndAdultCategories)
{
    const std::optional<QString> none;
    const struct {
        const char *name;
        QList<std::optional<QString>> rows;
        QStringList controlled;
        QStringList hidden;
        QStringList adult;
        QStringList visibleRows;
        QStringList hiddenRows;
    } cases[] = {
        {"nothing controlled", {"Sport", "News", none}, {}, {}, {}, {"Sport", "News", "-"}, {}},
        {"controlled name not in the catalogue", {"Sport", "News"}, {"Gone"}, {}, {}, {"Sport", "News"}, {}},
        {"one controlled", {"Sport", "News", none, "News"}, {"News"}, {"News"}, {}, {"Sport", "-"}, {"News", "News"}},
        {"adult without any code", {"XXX Hot", "Sport"}, {}, {"XXX Hot"}, {"XXX Hot"}, {"Sport"}, {"XXX Hot"}},
        {"controlled order, then adult", {"Adult TV", "Sport", "News"}, {"News", "Gone", "Sport"},
         {"News", "Sport", "Adult TV"}, {"Adult TV"}, {}, {"Adult TV", "Sport", "News"}},
        {"rows without a category", {none, none}, {"Sport"}, {}, {}, {"-", "-"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CatalogueListPtr<Channel> list = channels(c.rows);
        const ParentalPartitionPtr<Channel> split = parentalPartition(list, controlled(c.controlled));
        // Controlled names come first, in the order of their set and just those found in the list,
        // then the adult ones. From News, Gone, Sport over a list with Adult TV this gives News,
        // Sport, Adult TV.
        EXPECT_EQ(split->hiddenCategories.toList(), c.hidden);
        EXPECT_EQ(split->adultCategories.toList(), c.adult);
        EXPECT_EQ(categoriesOfRows(split->visible), c.visibleRows);
        // The rows keep the order of the list, not that of the hidden names: Adult TV, Sport, News
        // in the same case.
        EXPECT_EQ(categoriesOfRows(split->hidden), c.hiddenRows);
        if (c.hidden.isEmpty()) {
            // Compares pointers: with nothing to hide, no second list is made.
            EXPECT_EQ(split->visible, list) << "the list itself when nothing is hidden";
        }
    }
}

TEST(CategoryViewMemos, SameArgumentObjectsGiveTheSameAnswers)
{
    const CatalogueListPtr<Channel> list = channels({"Sport", "News", "XXX", "Kids"});
    const ControlledSetPtr set = controlled({"News"});
    const ParentalPartitionPtr<Channel> first = parentalPartition(list, set);
    EXPECT_EQ(parentalPartition(list, set), first);
    // Equal names in a new set object miss the memo, so the split is worked out again: another
    // object with the same content.
    const ParentalPartitionPtr<Channel> again = parentalPartition(list, controlled({"News"}));
    EXPECT_NE(again, first);
    EXPECT_EQ(again->hiddenCategories, first->hiddenCategories);
    EXPECT_EQ(categoriesOfRows(again->visible), categoriesOfRows(first->visible));

    const KeyListPtr pinned = std::make_shared<const QStringList>(QStringList{"News"});
    const UsageMapPtr usage = std::make_shared<const UsageMap>();
    const KeyListPtr order = orderedCategories(list, pinned, usage);
    EXPECT_EQ(orderedCategories(list, pinned, usage), order);
    // Without the pin Kids would lead, so this shows that the pinned names reached the ordering.
    EXPECT_EQ(order->first(), QStringLiteral("News"));
    // The new usage map is as empty as the old one. A different object is enough to order again.
    const KeyListPtr newUsage = orderedCategories(list, pinned, std::make_shared<const UsageMap>());
    EXPECT_NE(newUsage, order);
    EXPECT_EQ(*newUsage, *order);

    // The memo on a list's view never keeps that list alive, whether the split hides something.
    for (const QStringList &controlledNames : {QStringList{"Gone"}, QStringList{"Sport"}}) {
        // Kept alive outside the inner block, so that a list found gone below was not freed by the
        // end of its set.
        const ControlledSetPtr names = controlled(controlledNames);
        // A weak pointer watches the list without holding it.
        std::weak_ptr<const CatalogueList<Channel>> gone;
        {
            const CatalogueListPtr<Channel> plain = channels({"Sport", "News"});
            gone = plain;
            // With Gone controlled, the visible part is the list itself, so a memo on the list
            // that owned this result would keep the list alive in a circle. Sport tests the other
            // path, where new lists are built. The local result holds the list too and has to end
            // with the block.
            const ParentalPartitionPtr<Channel> held = parentalPartition(plain, names);
            EXPECT_EQ(parentalPartition(plain, names), held);
        }
        EXPECT_TRUE(gone.expired()) << controlledNames.first().toStdString();
    }
}

TEST(CategoryViewMemos, StateAccessorsCountEachCategoryInItsPart)
{
    // News is hidden by control and XXX by its name, which leaves Sport and Kids visible.
    CategoryBrowseFields<Channel> fields{channels({"Sport", "News", "News", "Kids", "XXX", "Sport", "Sport"}),
                                         controlled({"News"}),
                                         std::make_shared<const QStringList>(QStringList{"Sport"}),
                                         std::make_shared<const UsageMap>()};
    EXPECT_TRUE(fields.isCategoryHidden(QStringLiteral("News")));
    EXPECT_TRUE(fields.isCategoryHidden(QStringLiteral("XXX")));
    EXPECT_FALSE(fields.isCategoryHidden(QStringLiteral("Sport")));
    EXPECT_TRUE(fields.isHeldAsAdult(QStringLiteral("XXX")));
    // Hidden for being controlled is not the same as held as adult: News is the first but not the
    // second.
    EXPECT_FALSE(fields.isHeldAsAdult(QStringLiteral("News")));
    // A hidden category is counted too, from its own part of the split.
    EXPECT_EQ(fields.categoryItemCount(QStringLiteral("News")), 2);
    EXPECT_EQ(fields.categoryItemCount(QStringLiteral("Sport")), 3);
    EXPECT_EQ(fields.categoryItemCount(QStringLiteral("XXX")), 1);
    // Sport leads because it is pinned; by name Kids would come first.
    EXPECT_EQ(*fields.orderedCategories(), (QStringList{"Sport", "Kids"}));
    EXPECT_EQ(*fields.orderedHiddenCategories(), (QStringList{"News", "XXX"}));
    // Compares pointers: a second call with unchanged fields gives back the same list object.
    EXPECT_EQ(fields.orderedCategories(), fields.orderedCategories());
}

TEST(ChannelsBrowseFieldsTest, RebuildOnlyForOtherObjectsOrKey)
{
    ChannelsBrowseFields base{std::make_shared<const QList<Playlist>>(),
                              channels({"Sport"}),
                              controlled({}),
                              std::make_shared<const OrderedTextSet>(),
                              std::make_shared<const QStringList>(),
                              std::make_shared<const QStringList>(),
                              std::make_shared<const UsageMap>(),
                              std::make_shared<const UsageMap>(),
                              QStringLiteral("p1")};
    EXPECT_FALSE(browseFieldsChanged(base, base));
    // Most of these put in a new object with equal content, which has to count as a change, since
    // the objects are compared by identity. The last two change the playlist key, once to another
    // text and once to none.
    const std::function<void(ChannelsBrowseFields &)> changes[] = {
        [](auto &f) { f.playlists = std::make_shared<const QList<Playlist>>(); },
        [](auto &f) { f.channels = channels({"Sport"}); },
        [](auto &f) { f.controlledCategories = controlled({}); },
        [](auto &f) { f.favoriteUrls = std::make_shared<const OrderedTextSet>(); },
        [](auto &f) { f.recentUrls = std::make_shared<const QStringList>(); },
        [](auto &f) { f.categoryOrder = std::make_shared<const QStringList>(); },
        [](auto &f) { f.categoryUsage = std::make_shared<const UsageMap>(); },
        [](auto &f) { f.itemUsage = std::make_shared<const UsageMap>(); },
        [](auto &f) { f.playlistKey = QStringLiteral("mix"); },
        [](auto &f) { f.playlistKey.reset(); },
    };
    int i = 0;
    for (const auto &change : changes) {
        ChannelsBrowseFields next = base;
        change(next);
        EXPECT_TRUE(browseFieldsChanged(base, next)) << i++;
    }
    ChannelsBrowseFields sameKeyText = base;
    // The key is compared by its text, unlike the shared objects, so an equal text in another
    // string is no change.
    sameKeyText.playlistKey = QString(QStringLiteral("p1"));
    EXPECT_FALSE(browseFieldsChanged(base, sameKeyText));
}

namespace {

// The cache of controlled categories outlives a single test. It is emptied before and after each
// one, or a set read earlier could answer for preferences that no longer exist.
class ControlledStorageTest : public telvora::test::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        clearControlledCategoryCache();
    }
    void TearDown() override
    {
        clearControlledCategoryCache();
        LibraryTest::TearDown();
    }
};

} // namespace

TEST_F(ControlledStorageTest, SetsAreCachedStoredInOrderAndRemovedWhenEmpty)
{
    const QString key = QStringLiteral("parental_controlled_movies_p1");
    // The duplicate is there on purpose: reading makes a set, which keeps the first Drama and its
    // place.
    prefs.setStringList(key, {"Drama", "Horror", "Drama"});
    const ControlledSetPtr read = controlledCategoriesOf(CatalogueKind::movies, QStringLiteral("p1"));
    EXPECT_EQ(read->toList(), (QStringList{"Drama", "Horror"}));
    // Written past the save function, so the cache does not hear of it. The read below has to give
    // the old object.
    prefs.setStringList(key, {"Changed"});
    EXPECT_EQ(controlledCategoriesOf(CatalogueKind::movies, QStringLiteral("p1")), read) << "served from the cache";

    activate({"p1"});
    // With p1 as the one active playlist, the film accessor uses the same key and so the same
    // cached object.
    EXPECT_EQ(controlledFilmCategories(), read);
    EXPECT_TRUE(controlledSeriesCategories()->isEmpty());
    EXPECT_TRUE(controlledChannelCategories(std::nullopt)->isEmpty());

    // Toggling adds Comedy at the end of the cached set. The save then replaces the stored list,
    // so Changed is gone.
    saveControlledCategories(CatalogueKind::movies, QStringLiteral("p1"), read->toggled(QStringLiteral("Comedy")));
    EXPECT_EQ(prefs.getStringList(key), (QStringList{"Drama", "Horror", "Comedy"}));
    // An empty set removes the key and does not leave an empty list behind. The next read is empty
    // as well, so the cached set was replaced too.
    saveControlledCategories(CatalogueKind::movies, QStringLiteral("p1"), OrderedTextSet{});
    EXPECT_FALSE(prefs.containsKey(key));
    EXPECT_TRUE(controlledFilmCategories()->isEmpty());

    prefs.setStringList(QStringLiteral("parental_controlled_live_p2"), {"News"});
    prefs.setStringList(QStringLiteral("unrelated"), {"News"});
    // Read just to fill the cache. If removing the preferences left the cache alone, the last
    // check would still find News.
    controlledChannelCategories(QStringLiteral("p2"));
    EXPECT_TRUE(removeAllControlledCategories());
    // Looks through the keys by prefix, so a leftover of another kind or playlist would show as
    // well.
    for (const QString &stored : prefs.keys())
        EXPECT_FALSE(stored.startsWith(kControlledPrefix)) << stored.toStdString();
    EXPECT_TRUE(prefs.containsKey(QStringLiteral("unrelated")));
    EXPECT_TRUE(controlledChannelCategories(QStringLiteral("p2"))->isEmpty());
}

namespace {

class DatabaseSplitTest : public telvora::test::CatalogueListTest {
protected:
    // Writes the given number of rows for each category and returns the generation, which the
    // filters need to find these rows. The numbering runs on across the groups, so no two channels
    // share a name.
    qint64 writeChannels(const QList<std::pair<std::optional<QString>, int>> &groups)
    {
        std::vector<ChannelPtr> rows;
        for (const auto &[category, count] : groups)
            for (int i = 0; i < count; ++i)
                rows.push_back(channel(QStringLiteral("ch%1").arg(rows.size()), category));
        return write(CatalogueKindDb::channels, rows);
    }
};

// These names hold characters that mean something in SQL: quotes, a statement end, and the
// wildcards % and _. They would change a query if they were pasted into its text.
const QString kDrop = QStringLiteral("x'); DROP TABLE channels;--");
const QString kQuote = QStringLiteral("a\"b");
const QString kLike = QStringLiteral("50%_off");

// Lists each category once, in the order in which the rows first show it.
QStringList distinctCategories(const CatalogueListPtr<Channel> &list)
{
    return OrderedTextSet::fromList(categoriesOfRows(list)).toList();
}

} // namespace

TEST_F(DatabaseSplitTest, SplitsIntoTwoFilteredListsWithBoundNames)
{
    const qint64 gen = writeChannels({{QStringLiteral("Sport"), 10},
                                      {kDrop, 10},
                                      {kQuote, 10},
                                      {kLike, 10},
                                      {QStringLiteral("50 off"), 5},
                                      {QStringLiteral("XXX Night"), 5},
                                      {std::nullopt, 5}});
    // The list already leaves Sport out.
    const CatalogueListPtr<Channel> base =
        openDbList(channelTableSpec(), CatalogueFilter{"p1", gen, std::nullopt, QStringList{"Sport"}});
    // 55 rows were written and 10 of them are Sport, which leaves 45.
    ASSERT_EQ(base->length(), 45);

    // Sport is controlled but already left out of the list, so it must not turn up as a hidden
    // category. The null pins and usage stand for none of either.
    CategoryBrowseFields<Channel> fields{base, controlled({kLike, kDrop, QStringLiteral("Sport")}), nullptr, nullptr};
    const ParentalPartitionPtr<Channel> split = fields.parentalPartition();
    EXPECT_EQ(split->hiddenCategories.toList(), (QStringList{kLike, kDrop, "XXX Night"}));
    EXPECT_EQ(split->adultCategories.toList(), QStringList{"XXX Night"});
    // Both parts are still paged lists: the split adds to the filter and does not read the rows
    // into memory.
    ASSERT_EQ(split->visible->form(), CatalogueList<Channel>::Form::paged);
    ASSERT_EQ(split->hidden->form(), CatalogueList<Channel>::Form::paged);
    // 10 for the quoted name, 5 for "50 off" and 5 without a category make 20. In SQL a plain NOT
    // IN is not true for a null, so those last 5 rows would be missing if nulls were not handled
    // apart. The hidden part has 10 + 10 + 5 = 25.
    EXPECT_EQ(split->visible->length(), 20);
    EXPECT_EQ(split->hidden->length(), 25);
    EXPECT_EQ(distinctCategories(split->visible), (QStringList{kQuote, "50 off", "-"}));
    EXPECT_EQ(distinctCategories(split->hidden), (QStringList{kDrop, kLike, "XXX Night"}));
    EXPECT_EQ(fields.categoryItemCount(kDrop), 10);
    EXPECT_EQ(fields.categoryItemCount(kQuote), 10);
    // Read as a LIKE pattern, "50%_off" would match "50 off" too. The count of 5, on the visible
    // side, shows that names are compared exactly.
    EXPECT_EQ(fields.categoryItemCount(QStringLiteral("50 off")), 5);
    EXPECT_EQ(*fields.orderedHiddenCategories(), (QStringList{kLike, kDrop, "XXX Night"}));

    // The names went in as values: the table is whole.
    EXPECT_EQ(openDbList(channelTableSpec(), CatalogueFilter{"p1", gen, std::nullopt, std::nullopt})->length(), 55);
}

TEST_F(DatabaseSplitTest, NothingHiddenGivesTheListItself)
{
    const qint64 gen = writeChannels({{QStringLiteral("Sport"), 3}, {QStringLiteral("XXX Night"), 2}, {kQuote, 2}});
    const CatalogueListPtr<Channel> base =
        openDbList(channelTableSpec(), CatalogueFilter{"p1", gen, std::nullopt, QStringList{"XXX Night"}});
    // XXX Night would be hidden as adult, but the list already excludes it, and Gone is not in the
    // catalogue. With nothing left to hide, the split returns the same list object and an empty
    // hidden part.
    const ParentalPartitionPtr<Channel> split = parentalPartition(base, controlled({"Gone"}));
    EXPECT_EQ(split->visible, base);
    EXPECT_TRUE(split->hidden->isEmpty());
    EXPECT_TRUE(split->hiddenCategories.isEmpty());
}
