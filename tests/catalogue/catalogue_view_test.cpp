/*
 * Checks that a catalogue gives the same answers whether it is held in memory or read from the
 * database. The same rows go into a MemoryList and, through write(), into a table; viewOf() makes
 * a view of each, and categories, counts, rankings and key lookups are compared. Further tests
 * cover the reuse of answer objects, the decay of usage scores, empty lists and the Qt model on
 * top of a list. The generated rows repeat keys and names and leave values out, so that ties and
 * gaps are compared too.
 */
#include "catalogue/catalogue_list_model.h"
#include "catalogue/catalogue_view.h"
#include "list_fixture.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::channel;
using telvora::test::film;

namespace {

// A day in microseconds, the unit of clock.nowMicros(): 86,400 seconds times 1,000,000.
constexpr qint64 kDay = 86'400'000'000;

template <typename T>
QStringList rowIds(const CatalogueListPtr<T> &list)
{
    // Keys may repeat; the image (poster) or the name tells the rows apart.
    QStringList ids;
    for (const auto &row : allRowsOf(*list)) {
        if constexpr (std::is_same_v<T, Film>)
            ids.append(row->id() + "/" + row->poster().value_or(""));
        else
            ids.append(row->url() + "/" + row->name());
    }
    return ids;
}

// (i * 7) % 6 equals i % 6, so the films without a date (i % 6 == 0) are exactly those in "Drama".
// Every thirteenth row from 5 on takes one of three shared ids: row 5 is dup2, row 18 dup0 and row
// 31 dup1. Dates have only 11 values and names 23, which makes ties; the posters p0 to p259 are
// unique.
std::vector<FilmPtr> films()
{
    const char *categories[] = {"Drama", "Comedy", "", nullptr, "Action 2021", "drama"};
    std::vector<FilmPtr> rows;
    for (int i = 0; i < 260; ++i) {
        const char *c = categories[(i * 7) % 6];
        std::optional<qint64> added;
        if (i % 6 != 0)
            added = 1'500'000'000'000 + qint64(i % 11) * 3'600'000;
        rows.push_back(film(i % 13 == 5 ? QString("dup%1").arg(i % 3) : QString("f%1").arg(i),
                            QString("Film %1").arg(i % 23), added, c ? std::optional<QString>(c) : std::nullopt,
                            QString("p%1").arg(i)));
    }
    return rows;
}

// Rows 0 to 4 have the categories News, Sport, "", news and none, and the pattern then repeats;
// the model test relies on rows 2 and 4. Rows 4, 21, 38 and so on share the keys udup0 and udup1.
std::vector<ChannelPtr> channels()
{
    const char *categories[] = {"News", "", nullptr, "Sport", "news"};
    std::vector<ChannelPtr> rows;
    for (int i = 0; i < 230; ++i) {
        const char *c = categories[(i * 3) % 5];
        rows.push_back(channel(QString("Chan %1").arg(i % 31), i % 17 == 4 ? QString("udup%1").arg(i % 2) : QString("u%1").arg(i),
                               c ? std::optional<QString>(c) : std::nullopt));
    }
    return rows;
}

class CatalogueViews : public telvora::test::CatalogueListTest {
protected:
    // The same operations on the in-memory and the database form of one catalogue.
    template <typename T>
    void expectSameAnswers(const std::vector<RecordPtr<T>> &rows, CatalogueKindDb kind, const QStringList &keys)
    {
        write(kind, rows);
        const CatalogueListPtr<T> memory = MemoryList<T>::create(rows);
        const CatalogueListPtr<T> paged = openCatalogueList(tableSpecOf<T>(), "p1");
        // The form and the two view types are checked first: if both lists led to the same
        // implementation, the comparison would prove nothing.
        ASSERT_EQ(paged->form(), CatalogueList<T>::Form::paged);
        auto m = viewOf(memory);
        auto d = viewOf(paged);
        ASSERT_NE(dynamic_cast<MemoryCatalogueIndex<T> *>(m.get()), nullptr);
        ASSERT_NE(dynamic_cast<DbCatalogueView<T> *>(d.get()), nullptr);
        EXPECT_EQ(m->categories(), d->categories());
        for (const QString &name : m->categories() + QStringList{"", "missing"})
            EXPECT_EQ(m->categoryRowCount(name), d->categoryRowCount(name)) << name.toStdString();

        const qint64 now = clock.nowMicros();
        // Scores run through 1, 2 and 3, ages through 0, 30, 60 and 90 days. The key at index 5
        // gets score 3 from 30 days ago, which counts as 1.5 because a score halves every 30 days.
        UsageMap used;
        for (int i = 0; i < keys.size(); ++i)
            used.emplace(keys[i], UsageEntry(1 + i % 3, now - qint64(i % 4) * 30 * kDay));
        const UsageMapPtr usages[] = {nullptr, std::make_shared<const UsageMap>(), std::make_shared<const UsageMap>(used)};
        std::vector<std::optional<QString>> categories = {std::nullopt, QString(""), QString("missing")};
        for (const QString &name : m->categories())
            categories.push_back(name);
        for (const UsageMapPtr &usage : usages) {
            for (const auto &category : categories) {
                EXPECT_EQ(rowIds(m->rankedCategory(category, usage)), rowIds(d->rankedCategory(category, usage)))
                    << category.value_or("(all)").toStdString() << " used " << (usage ? usage->size() : 0);
            }
            auto set = std::make_shared<const QSet<QString>>(keys.begin(), keys.end());
            EXPECT_EQ(rowIds(m->rowsInKeySet(set, usage)), rowIds(d->rowsInKeySet(set, usage)));
        }
        auto recents = std::make_shared<const QStringList>(keys);
        EXPECT_EQ(rowIds(m->rowsByKeys(recents)), rowIds(d->rowsByKeys(recents)));
        // Two of the keys are shared by several rows, but each yields a single row here: 12 film
        // keys give 9 rows and 11 channel keys give 8.
        EXPECT_EQ(m->rowsByKeys(recents)->length(), keys.size() - 3);  // three keys are gone
    }
};

TEST_F(CatalogueViews, InMemoryAndDatabaseFormsGiveTheSameAnswers_Films)
{
    clock.setMicros(1'700'000'000'000'000);
    expectSameAnswers<Film>(films(), CatalogueKindDb::movies,
                            {"f7", "gone1", "dup1", "f100", "f3", "gone2", "f250", "f12", "dup0", "gone3", "f0", "f6"});
}

TEST_F(CatalogueViews, InMemoryAndDatabaseFormsGiveTheSameAnswers_Channels)
{
    clock.setMicros(1'700'000'000'000'000);
    expectSameAnswers<Channel>(channels(), CatalogueKindDb::channels,
                               {"u7", "gone1", "udup1", "u100", "u3", "gone2", "u220", "u12", "udup0", "gone3", "u0"});
}

// Answers are reused by the identity of the argument, not by its content: "equal" holds the same
// entry as "usage" but gives a new list. A caller that wants the earlier answer back has to keep
// and pass the same pointer, and one whose usage or keys have changed has to pass a new object.
TEST_F(CatalogueViews, TheSameArgumentObjectGivesTheSameAnswerObject)
{
    clock.setMicros(1'700'000'000'000'000);
    write(CatalogueKindDb::movies, films());
    const CatalogueListPtr<Film> forms[] = {MemoryList<Film>::create(films()), openCatalogueList(filmTableSpec(), "p1")};
    for (const auto &list : forms) {
        auto view = filmViewOf(list);
        EXPECT_EQ(view, filmViewOf(list));
        const UsageMap content{{"f6", UsageEntry(1, clock.nowMicros())}};
        auto usage = std::make_shared<const UsageMap>(content);
        auto ranked = view->rankedCategory(QString("Drama"), usage);
        EXPECT_EQ(ranked, view->rankedCategory(QString("Drama"), usage));
        auto equal = std::make_shared<const UsageMap>(content);
        EXPECT_NE(ranked, view->rankedCategory(QString("Drama"), equal));
        auto keys = std::make_shared<const QStringList>(QStringList{"f1", "f2"});
        EXPECT_EQ(view->rowsByKeys(keys), view->rowsByKeys(keys));
        EXPECT_NE(view->rowsByKeys(keys), view->rowsByKeys(std::make_shared<const QStringList>(*keys)));
        auto set = std::make_shared<const QSet<QString>>(QSet<QString>{"f1"});
        EXPECT_EQ(view->rowsInKeySet(set, usage), view->rowsInKeySet(set, usage));
        EXPECT_NE(view->rowsInKeySet(set, usage), view->rowsInKeySet(set, equal));
    }
}

// Rows with a score lead, highest decayed score first. Rows without usage follow in the kind's own
// order, newest first, with the undated film d last.
TEST_F(CatalogueViews, DecayedScoresDecideTheHead)
{
    clock.setMicros(1'700'000'000'000'000);
    const qint64 now = clock.nowMicros();
    std::vector<FilmPtr> rows = {film("a", "A", 100, "X", "pa"), film("b", "B", 200, "X", "pb"),
                                 film("c", "C", 300, "X", "pc"), film("d", "D", std::nullopt, "X", "pd")};
    write(CatalogueKindDb::movies, rows);
    const CatalogueListPtr<Film> forms[] = {MemoryList<Film>::create(rows), openCatalogueList(filmTableSpec(), "p1")};
    for (const auto &list : forms) {
        auto view = filmViewOf(list);
        // A score 2 now and B score 4 thirty days ago tie at 2: the kind's order (newest) decides.
        auto tie = std::make_shared<const UsageMap>(
            UsageMap{{"a", UsageEntry(2, now)}, {"b", UsageEntry(4, now - 30 * kDay)}});
        EXPECT_EQ(rowIds(view->rankedCategory(std::nullopt, tie)), (QStringList{"b/pb", "a/pa", "c/pc", "d/pd"}));
        // Used sixty days ago with score 1: 0.25, still first.
        auto old = std::make_shared<const UsageMap>(UsageMap{{"d", UsageEntry(1, now - 60 * kDay)}});
        EXPECT_EQ(rowIds(view->rankedCategory(QString("X"), old)), (QStringList{"d/pd", "c/pc", "b/pb", "a/pa"}));
        // Favourites partly gone: by usage, then newest first.
        auto favorites = std::make_shared<const QSet<QString>>(QSet<QString>{"a", "c", "d", "zz"});
        EXPECT_EQ(rowIds(view->rowsInKeySet(favorites, old)), (QStringList{"d/pd", "c/pc", "a/pa"}));
    }
}

// Each query has to give a list of length 0 and not a null pointer, since the result is
// dereferenced at once.
TEST_F(CatalogueViews, AnIndexOverAnEmptyListAnswersEmpty)
{
    auto view = channelViewOf(MemoryList<Channel>::create());
    EXPECT_TRUE(view->categories().isEmpty());
    EXPECT_EQ(view->categoryRowCount("News"), 0);
    EXPECT_EQ(view->rankedCategory(std::nullopt, nullptr)->length(), 0);
    EXPECT_EQ(view->rankedCategory(QString(""), nullptr)->length(), 0);
    EXPECT_EQ(view->rowsByKeys(std::make_shared<const QStringList>(QStringList{"u"}))->length(), 0);
    EXPECT_EQ(view->rowsInKeySet(std::make_shared<const QSet<QString>>(QSet<QString>{"u"}))->length(), 0);
}

TEST_F(CatalogueViews, ModelReadsRowsAndGivesEmptyValuesForRowsThatFail)
{
    write(CatalogueKindDb::channels, channels());
    const CatalogueListPtr<Channel> list = openCatalogueList(channelTableSpec(), "p1");
    CatalogueListModel model(list);
    EXPECT_EQ(model.rowCount(), 230);
    EXPECT_EQ(model.data(model.index(0), CatalogueListModel::KeyRole).toString(), "u0");
    EXPECT_EQ(model.data(model.index(0), CatalogueListModel::NameRole).toString(), "Chan 0");
    EXPECT_FALSE(model.data(model.index(4), CatalogueListModel::CategoryRole).isValid());
    EXPECT_EQ(model.data(model.index(2), CatalogueListModel::CategoryRole).toString(), "");
    EXPECT_FALSE(model.data(model.index(230), CatalogueListModel::NameRole).isValid());
    // The generation goes away under the list: unread pages give empty rows, not exceptions.
    write(CatalogueKindDb::channels, channels());
    write(CatalogueKindDb::channels, channels());
    // The rows read so far are 0, 2 and 4. Row 150 is chosen away from them because a page already
    // read could still answer from memory.
    EXPECT_FALSE(model.data(model.index(150), CatalogueListModel::NameRole).isValid());
    EXPECT_EQ(model.roleNames().value(CatalogueListModel::KeyRole), "key");

    // The local name hides the function films() from here on. The same model class serves films:
    // the poster comes out under ImageRole, and the date, unchanged, under AddedRole.
    CatalogueListModel films(CatalogueListPtr<Film>(MemoryList<Film>::create({film("a", "A", 5, "X", "pa")})));
    EXPECT_EQ(films.data(films.index(0), CatalogueListModel::ImageRole).toString(), "pa");
    EXPECT_EQ(films.data(films.index(0), CatalogueListModel::AddedRole).toLongLong(), 5);
}

} // namespace
