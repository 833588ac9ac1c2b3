// The rows of a screen as a list model: a new list with the same keys in the same order changes
// only the rows whose fields differ; any other list is a new set of rows.

#include "shell/ui/rows_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A gadget gives the model named fields to read without making each row a QObject. Being declared
// in a source file, it needs the moc output included at the end.
struct Fruit {
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool ripe MEMBER ripe)

public:
    QString key;
    QString label;
    bool ripe = false;
};

using telvora::RowsOf;

// Searches the role table by name, so the tests do not depend on role numbers. An unknown name
// gives -1.
int roleOf(const telvora::RowsModel &model, const char *name)
{
    return model.roleNames().key(name, -1);
}

TEST(RowsModel, RolesAreTheRowFieldsByName)
{
    // The argument names the field that identifies a row when a later list is compared with this
    // one.
    RowsOf<Fruit> model("key");
    model.setRows(std::vector<Fruit>{{"a", "Apple", true}, {"b", "Pear", false}});
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(model.data(model.index(1), roleOf(model, "label")).toString(), QStringLiteral("Pear"));
    EXPECT_TRUE(model.data(model.index(0), roleOf(model, "ripe")).toBool());
    // Row 2 is past the end of two rows, so the lookup gives an invalid value, and get gives an
    // empty map, rather than failing.
    EXPECT_FALSE(model.data(model.index(2), roleOf(model, "label")).isValid());
    EXPECT_EQ(model.get(0).value(QStringLiteral("label")).toString(), QStringLiteral("Apple"));
    EXPECT_TRUE(model.get(5).isEmpty());
}

TEST(RowsModel, ANewListChangesInPlaceOnlyWhileItsKeysStay)
{
    const std::vector<Fruit> start{{"a", "Apple", false}, {"b", "Pear", false}, {"c", "Plum", false}};
    struct Case {
        const char *name;
        std::vector<Fruit> next;
        bool reset;
        // The rows told changed in place, and the roles of each.
        std::vector<std::pair<int, QStringList>> changed;
        bool countChanged;
    };
    // A reset and a count change are separate: reordering three rows resets the model but leaves
    // the count at 3, while a fourth row or an empty list does both.
    const Case cases[] = {
        {"the same rows", start, false, {}, false},
        {"one field of one row",
         {{"a", "Apple", false}, {"b", "Pear", true}, {"c", "Plum", false}},
         false,
         {{1, {"ripe"}}},
         false},
        {"two fields of two rows",
         {{"a", "Apfel", true}, {"b", "Pear", false}, {"c", "Pflaume", false}},
         false,
         {{0, {"label", "ripe"}}, {2, {"label"}}},
         false},
        {"the keys reordered", {{"b", "Pear", false}, {"a", "Apple", false}, {"c", "Plum", false}}, true, {}, false},
        {"a row more", {{"a", "Apple", false}, {"b", "Pear", false}, {"c", "Plum", false}, {"d", "Fig", false}}, true,
         {}, true},
        {"no row", {}, true, {}, true},
    };
    for (const Case &c : cases) {
        RowsOf<Fruit> model("key");
        // The starting rows go in before the spies are attached, so the signals of the first fill
        // are not counted.
        model.setRows(start);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counts(&model, &telvora::RowsModel::countChanged);
        model.setRows(c.next);
        EXPECT_EQ(!resets.isEmpty(), c.reset) << c.name;
        EXPECT_EQ(!counts.isEmpty(), c.countChanged) << c.name;
        std::vector<std::pair<int, QStringList>> told;
        for (const QList<QVariant> &change : changes) {
            const QModelIndex first = change[0].toModelIndex();
            // Equal corners mean that a signal covers a single row, so changes in rows 0 and 2
            // must arrive as two signals and leave row 1 alone.
            EXPECT_EQ(first, change[1].toModelIndex()) << c.name;
            QStringList roles;
            for (int role : change[2].value<QList<int>>())
                roles << QString::fromLatin1(model.roleNames().value(role));
            told.emplace_back(first.row(), roles);
        }
        // The order counts too: rows ascending, and label before ripe as the fields are declared.
        EXPECT_EQ(told, c.changed) << c.name;
        // Stops the test on a wrong count, since the loop uses the model's count to index the
        // expected rows.
        ASSERT_EQ(model.count(), int(c.next.size())) << c.name;
        for (int i = 0; i < model.count(); ++i)
            EXPECT_EQ(model.get(i).value(QStringLiteral("label")).toString(), c.next[size_t(i)].label) << c.name;
    }
}

// With no key named, rows are matched by position. One row replaces one row, so even a changed key
// field is an update in place.
TEST(RowsModel, WithoutAKeyAListOfTheSameLengthKeepsItsRows)
{
    RowsOf<Fruit> model;
    model.setRows(std::vector<Fruit>{{"a", "Apple", false}});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setRows(std::vector<Fruit>{{"z", "Kiwi", false}});
    EXPECT_TRUE(resets.isEmpty());
    // Two fields differ, key and label, yet the row is announced once.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(model.get(0).value(QStringLiteral("key")).toString(), QStringLiteral("z"));
}

} // namespace

#include "rows_model_test.moc"
