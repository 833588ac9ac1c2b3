/*
 * Checks how channels, films, series and programmes pass between the object in memory, its JSON
 * and its database row. JSON and rows hold times in milliseconds while the objects hold
 * microseconds, so several cases watch the conversion, its rounding and its limits. The row tests
 * write through CatalogueTarget and read back through fromRow, which keeps the insert text, the
 * value order and the select lists in step. The two readers differ on a time out of range:
 * fromJson throws, fromRow gives the record without one.
 */
#include "base/errors.h"
#include "catalogue/programme.h"
#include "catalogue/records.h"
#include "catalogue/schema.h"
#include "catalogue/times.h"
#include "catalogue/writer.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace telvora;

namespace {

// A literal that is not a JSON object is reported here, but EXPECT does not stop the test, so the
// caller goes on with an empty object.
QJsonObject parse(const char *text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(doc.isObject()) << text;
    return doc.object();
}

enum class Outcome { ok, typeError, rangeError };

struct JsonCase {
    // Picks the reader in readAny, which takes any text but "channel" and "film" to mean a series.
    const char *kind;
    const char *json;
    Outcome outcome;
};

// GoogleTest finds this by argument lookup and prints the kind and JSON of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const JsonCase &c, std::ostream *os)
{
    *os << c.kind << " " << c.json;
}

void readAny(const JsonCase &c)
{
    const QJsonObject json = parse(c.json);
    if (std::string(c.kind) == "channel")
        Channel::fromJson(json);
    else if (std::string(c.kind) == "film")
        Film::fromJson(json);
    else
        Series::fromJson(json);
}

class JsonForms : public ::testing::TestWithParam<JsonCase> {};

// EXPECT_THROW also fails on an unrelated exception type, so a refused case fixes the kind of
// error and not just that reading failed.
TEST_P(JsonForms, ReadOrFailWithTheRightKind)
{
    const JsonCase &c = GetParam();
    switch (c.outcome) {
    case Outcome::ok: EXPECT_NO_THROW(readAny(c)); break;
    case Outcome::typeError: EXPECT_THROW(readAny(c), TypeError); break;
    case Outcome::rangeError: EXPECT_THROW(readAny(c), RangeError); break;
    }
}

// For an optional key, null counts the same as a missing key, while a missing required one is a
// TypeError. Numbers are not parsed from strings, and a time must be whole, so 1.5 is a TypeError.
// Times may reach 8640000000000000 milliseconds either side of zero, both ends included, and one
// more is a RangeError. In microseconds that limit is 8.64e18, which still fits a qint64 with its
// maximum near 9.22e18.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonForms,
    ::testing::Values(
        JsonCase{"channel", R"({"name":"A","url":"u"})", Outcome::ok},
        JsonCase{"channel", R"({"name":"A","url":"u","logoUrl":null,"groupTitle":null})", Outcome::ok},
        JsonCase{"channel", R"({"name":5,"url":"u"})", Outcome::typeError},
        JsonCase{"channel", R"({"url":"u"})", Outcome::typeError},
        JsonCase{"channel", R"({"name":"A","url":"u","epgStreamId":12})", Outcome::typeError},
        JsonCase{"channel", R"({"name":"A","url":"u","groupTitle":["x"]})", Outcome::typeError},
        JsonCase{"film", R"({"id":"1","name":"F"})", Outcome::ok},
        JsonCase{"film", R"({"id":1,"name":"F"})", Outcome::typeError},
        JsonCase{"film", R"({"id":"1","name":"F","added":"2020"})", Outcome::typeError},
        JsonCase{"film", R"({"id":"1","name":"F","added":1.5})", Outcome::typeError},
        JsonCase{"film", R"({"id":"1","name":"F","rating":"7"})", Outcome::typeError},
        JsonCase{"film", R"({"id":"1","name":"F","ext":true})", Outcome::typeError},
        JsonCase{"film", R"({"id":"1","name":"F","added":8640000000000000})", Outcome::ok},
        JsonCase{"film", R"({"id":"1","name":"F","added":-8640000000000000})", Outcome::ok},
        JsonCase{"film", R"({"id":"1","name":"F","added":8640000000000001})", Outcome::rangeError},
        JsonCase{"series", R"({"id":"1","name":"S","cover":null,"rating":null,"added":null})", Outcome::ok},
        JsonCase{"series", R"({"id":"1","name":"S","cover":3})", Outcome::typeError},
        JsonCase{"series", R"({"id":"1","name":"S","added":-8640000000000001})", Outcome::rangeError}));

TEST(FilmJson, DefaultsAndNumberForms)
{
    // Outer spaces are trimmed and inner runs become one space, so "  Le  Film " reads as "Le
    // Film". The whole number 7 is accepted as a rating and read as the double 7.0.
    const FilmPtr f = Film::fromJson(parse(R"({"id":"7","name":"  Le  Film ","rating":7,"added":null,"category":" Action "})"));
    EXPECT_EQ(f->extension(), QStringLiteral("mp4"));
    EXPECT_EQ(f->name(), QStringLiteral("Le Film"));
    EXPECT_EQ(f->category(), QStringLiteral("Action"));
    ASSERT_TRUE(f->rating());
    EXPECT_DOUBLE_EQ(*f->rating(), 7.0);
    EXPECT_FALSE(f->added());
    EXPECT_EQ(Film::fromJson(parse(R"({"id":"7","name":"F","ext":null})"))->extension(), QStringLiteral("mp4"));
    EXPECT_EQ(Film::fromJson(parse(R"({"id":"7","name":"F","added":1700000000123})"))->added(),
              std::optional<qint64>(1'700'000'000'123'000));
}

TEST(RecordJson, WritesEveryKeyWithNullsAndReadsBack)
{
    const Film film(QStringLiteral("9"), QStringLiteral("Film"), QStringLiteral("mkv"), std::nullopt, std::nullopt, 6.5,
                    -1);  // one microsecond before the epoch
    const QJsonObject json = film.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order
    // toJson inserts them in.
    EXPECT_EQ(json.keys(), (QStringList{"added", "category", "ext", "id", "name", "poster", "rating"}));
    EXPECT_TRUE(json.value("poster").isNull());
    EXPECT_TRUE(json.value("category").isNull());
    EXPECT_EQ(json.value("added").toInteger(), -1);  // floored, not truncated to 0
    const FilmPtr back = Film::fromJson(json);
    // The trip through JSON loses what is below a millisecond: -1 microsecond was written as -1
    // millisecond and comes back as -1000 microseconds.
    EXPECT_EQ(back->added(), std::optional<qint64>(-1000));
    EXPECT_EQ(back->extension(), QStringLiteral("mkv"));

    const Channel channel(QStringLiteral("C"), QStringLiteral("http://h/c"), std::nullopt, QStringLiteral("News"));
    const QJsonObject cj = channel.toJson();
    EXPECT_EQ(cj.size(), 6);
    EXPECT_EQ(cj.value("groupTitle").toString(), QStringLiteral("News"));
    EXPECT_TRUE(cj.value("logoUrl").isNull());
    EXPECT_TRUE(cj.value("epgChannelId").isNull());

    const Series series(QStringLiteral("s1"), QStringLiteral("S"));
    EXPECT_EQ(series.toJson().keys(), (QStringList{"added", "category", "cover", "id", "name", "rating"}));
}

TEST(StoredTimes, FloorTowardMinusInfinity)
{
    // Integer division in C++ truncates toward zero and would give 0 for -1 and -1 for -1001.
    // Flooring gives -1 and -2, so times before the epoch round in the same direction as later
    // ones.
    EXPECT_EQ(storedMillisOf(-1), -1);
    EXPECT_EQ(storedMillisOf(-1000), -1);
    EXPECT_EQ(storedMillisOf(-1001), -2);
    EXPECT_EQ(storedMillisOf(1999), 1);
    EXPECT_EQ(storedMillisOf(0), 0);
}

// Rows written with the insert texts and values, read back with the select lists of the lists.
class RowForms : public ::testing::Test {
protected:
    // SQLite gives each ":memory:" connection a database of its own, so the tests share no rows
    // and the tables last as long as db does.
    void SetUp() override { db = openCatalogueConnection(QStringLiteral(":memory:"), 1024); }

    // Stores the record at gen 3, pos 0 of playlist 100 and reads that row back with the caller's
    // columns. Values are bound by position, so rowValues must follow the column order of
    // insertSql.
    DbRow roundTrip(CatalogueKindDb kind, const CatalogueRecord &record, const QString &columns)
    {
        const CatalogueTarget target(QStringLiteral(":memory:"), kind, QStringLiteral("100"));
        db->prepare(target.insertSql()).execute(target.rowValues(record, 3, 0));
        // The insert names no source column, so it is null and coalesce falls back to the
        // playlist, here 100.
        const std::optional<DbRow> row = db->queryOne(QStringLiteral("SELECT ") + columns +
                                                      QStringLiteral(", coalesce(source, playlist) AS source FROM ") +
                                                      kindTable(kind) + QStringLiteral(" WHERE gen = 3 AND pos = 0"));
        EXPECT_TRUE(row);
        return row.value_or(DbRow());
    }

    std::unique_ptr<DbConnection> db;
};

TEST_F(RowForms, ChannelRoundTrip)
{
    const auto c = std::make_shared<const Channel>(QStringLiteral("FR | Chaîne"), QStringLiteral("http://h/1.ts"),
                                                   QStringLiteral("http://h/l.png"), QStringLiteral("Infos"),
                                                   QStringLiteral("12"), std::nullopt);
    const ChannelPtr back =
        Channel::fromRow(roundTrip(CatalogueKindDb::channels, c, "name, url, logo, category, epg_stream_id, epg_channel_id"));
    EXPECT_EQ(back->name(), c->name());
    EXPECT_EQ(back->url(), c->url());
    EXPECT_EQ(back->logo(), c->logo());
    EXPECT_EQ(back->category(), c->category());
    EXPECT_EQ(back->epgStreamId(), QStringLiteral("12"));
    EXPECT_EQ(back->epgChannelId(), std::nullopt);
    EXPECT_EQ(back->source(), QStringLiteral("100"));
    EXPECT_EQ(db->queryOne("SELECT name_lower FROM channels")->text("name_lower"), QStringLiteral("fr | chaîne"));
}

TEST_F(RowForms, FilmRoundTripKeepsTimesAndWholeRatings)
{
    const auto f = std::make_shared<const Film>(QStringLiteral("42"), QStringLiteral("Film"), QStringLiteral("mkv"),
                                                std::nullopt, std::nullopt, 7.0, -1'500);
    const FilmPtr back =
        Film::fromRow(roundTrip(CatalogueKindDb::movies, f, "id, name, extension, poster, category, rating, added_at"));
    EXPECT_EQ(back->id(), QStringLiteral("42"));
    EXPECT_EQ(back->extension(), QStringLiteral("mkv"));
    EXPECT_EQ(back->rating(), std::optional<double>(7.0));
    EXPECT_EQ(back->added(), std::optional<qint64>(-2'000));  // -1.5 ms floors to -2 ms
    EXPECT_EQ(back->poster(), std::nullopt);
}

TEST_F(RowForms, SeriesRoundTripWithoutOptionalValues)
{
    const auto s = std::make_shared<const Series>(QStringLiteral("s"), QStringLiteral("Série"));
    const SeriesPtr back =
        Series::fromRow(roundTrip(CatalogueKindDb::series, s, "id, name, cover, category, rating, added_at"));
    EXPECT_EQ(back->name(), QStringLiteral("Série"));
    EXPECT_EQ(back->cover(), std::nullopt);
    EXPECT_EQ(back->rating(), std::nullopt);
    EXPECT_EQ(back->added(), std::nullopt);
}

TEST(RowReaders, WrongTypesFailAndUnreadableTimesReadAsNone)
{
    const QStringList filmColumns{"id", "name", "extension", "poster", "category", "rating", "added_at", "source"};
    // Builds a film row in memory in which just the rating and the time vary. Values pair with
    // filmColumns by position, and DbValue{} stands for null.
    auto film = [&](DbValue rating, DbValue added) {
        return Film::fromRow(DbRow::of(filmColumns, {QString("1"), QString("F"), QString("mp4"), DbValue{}, DbValue{},
                                                     std::move(rating), std::move(added), DbValue{}}));
    };
    // An integer is widened to a double, but text is refused even when it spells a number.
    EXPECT_EQ(film(qint64(8), DbValue{})->rating(), std::optional<double>(8.0));
    EXPECT_THROW(film(QString("8"), DbValue{}), TypeError);
    // A provider's odd time costs that row its time, not its whole page.
    const std::pair<DbValue, std::optional<qint64>> times[] = {
        {1.5, std::nullopt},
        {QString("2020"), std::nullopt},
        {qint64(8'640'000'000'000'001), std::nullopt},
        {qint64(-8'640'000'000'000'001), std::nullopt},
        {qint64(8'640'000'000'000'000), 8'640'000'000'000'000'000},
        {qint64(-1), -1000},
    };
    for (const auto &[stored, micros] : times)
        EXPECT_EQ(film(DbValue{}, stored)->added(), micros);

    // The row has no description column at all, which reads as no description, and titleLower is
    // derived from the title.
    const ProgrammePtr p = Programme::fromRow(
        DbRow::of({"title", "start", "stop"}, {QString("Le Journal"), qint64(-1), qint64(3'600'000)}));
    EXPECT_EQ(p->start(), -1000);
    EXPECT_EQ(p->stop(), 3'600'000'000);
    EXPECT_EQ(p->titleLower(), QStringLiteral("le journal"));
    EXPECT_FALSE(p->description());
}

TEST(InsertForms, RefuseTheGuideAndRecordsOfAnotherKind)
{
    const CatalogueTarget guide(QStringLiteral("x.db"), CatalogueKindDb::guide, QStringLiteral("1"));
    try {
        guide.insertSql();
        FAIL();
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A guide has no items."));
    }
    const CatalogueTarget channels(QStringLiteral("x.db"), CatalogueKindDb::channels, QStringLiteral("1"));
    const CatalogueRecord film = std::make_shared<const Film>(QStringLiteral("1"), QStringLiteral("F"), QStringLiteral("mp4"));
    // The second value is a null channel pointer: the matching kind is not enough, a record must
    // be there too.
    for (const CatalogueRecord &wrong : {film, CatalogueRecord(ChannelPtr())}) {
        try {
            channels.rowValues(wrong, 1, 0);
            FAIL();
        } catch (const ArgumentError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Not a catalogue item."));
        }
    }
    // Ten columns need ten placeholders, in the order in which rowValues gives the values.
    EXPECT_EQ(channels.insertSql(),
              QStringLiteral("INSERT INTO channels (playlist, gen, pos, name, name_lower, url, logo, category, "
                             "epg_stream_id, epg_channel_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
}

// The guide is stored in the table programs, yet that word is not a kind name and is refused. An
// unknown name throws in catalogueKindDbFromName, while catalogueKindFromKey answers with no
// value. The two enums have their own names: channels is a CatalogueKindDb but no key of
// CatalogueKind.
TEST(Kinds, NamesTablesAndTexts)
{
    EXPECT_EQ(kindTable(CatalogueKindDb::guide), QStringLiteral("programs"));
    EXPECT_EQ(kindSearchTable(CatalogueKindDb::movies), QStringLiteral("movies_fts"));
    EXPECT_EQ(kindSearchTable(CatalogueKindDb::guide), std::nullopt);
    EXPECT_EQ(catalogueKindDbFromName("series"), CatalogueKindDb::series);
    EXPECT_THROW(catalogueKindDbFromName("programs"), FormatError);
    EXPECT_EQ(kindText(CatalogueKindDb::channels), QStringLiteral("CatalogueKindDb.channels"));
    EXPECT_EQ(catalogueKindKey(CatalogueKind::live), QStringLiteral("live"));
    EXPECT_EQ(catalogueKindFromKey("channels"), std::nullopt);
    EXPECT_EQ(catalogueKindText(CatalogueKind::movies), QStringLiteral("CatalogueKind.movies"));
}

} // namespace
