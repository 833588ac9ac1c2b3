/*
 * Checks the text rules for catalogue names: the repair of spaces and bars, the trimming, the
 * display name without its leading tags, and the sharing of equal category texts. Tables of cases
 * drive the repair and the display name, and a slower repair built from patterns serves as a
 * second opinion on thousands of random texts. The last tests compare addresses instead of texts,
 * to show that a value is shared or kept and not built again.
 */
#include "catalogue/records.h"
#include "catalogue/text.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// The texts are literals that end with a zero unit, so a case cannot contain a zero character.
struct TextCase {
    const char16_t *input;
    const char16_t *expected;
};

// Without a length, fromUtf16 reads up to the closing zero.
QString q(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// GoogleTest finds this by the type of its argument and uses it to name the failing case; it has
// to stay in the namespace of TextCase. Without it a failure would show the raw bytes of two
// pointers.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << q(c.input).toStdString();
}

class NormaliseName : public ::testing::TestWithParam<TextCase> {};

TEST_P(NormaliseName, GivesTheRepairedTrimmedText)
{
    EXPECT_EQ(normaliseName(q(GetParam().input)), q(GetParam().expected));
}

// The steps build on one another. In the case with U+2551 and U+2225 both become plain bars, the
// two bars with a space between them then form a run, and the run shrinks to one bar, giving "FR |
// TF1".
INSTANTIATE_TEST_SUITE_P(
    Cases, NormaliseName,
    ::testing::Values(TextCase{u"  News  ", u"News"}, TextCase{u"A  B", u"A B"}, TextCase{u"A\t\tB", u"A B"},
                      TextCase{u"A\tB", u"A\tB"},                  // one tab stays
                      TextCase{u"A \t B", u"A B"},                 // mixed run of spaces and tabs
                      TextCase{u"FR \u2016 TF1", u"FR | TF1"},      // double bar becomes a bar
                      TextCase{u"FR | | TF1", u"FR | TF1"}, TextCase{u"FR |\u00A6 TF1", u"FR | TF1"},
                      TextCase{u"FR|\u200B|TF1", u"FR|TF1"},        // bars split by a zero-width space
                      TextCase{u"FR \u2551 \u2225 TF1", u"FR | TF1"}, // replaced bars then form a run
                      TextCase{u"FR \u2502\u00A0\u2503 TF1", u"FR | TF1"}, // run across a no-break space
                      TextCase{u"FR \uFF5C\uFEFF| TF1", u"FR | TF1"},
                      TextCase{u"a \u2223 b", u"a \u2223 b"},       // a single bar is left alone
                      TextCase{u"\uFEFFNews\u3000", u"News"},       // BOM and ideographic space trimmed
                      TextCase{u"\u00A0Sport\u0085\u2028", u"Sport"}, TextCase{u"A\u3000\u3000B", u"A\u3000\u3000B"},
                      TextCase{u"\u200BNews", u"\u200BNews"},       // zero-width space is not white space
                      TextCase{u"\u00C9cole  Fran\u00E7aise ", u"\u00C9cole Fran\u00E7aise"}, TextCase{u"", u""},
                      TextCase{u" \t ", u""}));

// The repair as three regular-expression replacements, the plain reading of the rules; the
// one-pass repair must give the same text.
QString normaliseByPatterns(const QString &text)
{
    // Written without brackets because it is put inside a character class below. U+0085 is left
    // out, as it must not join two bars.
    static const QString space = QStringLiteral(
        "\\t\\n\\x0B\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    static const QString bars = QStringLiteral("|\\x{00A6}\\x{01C0}\\x{2223}\\x{2502}\\x{2503}\\x{FF5C}");
    // Needs at least two bars, with white space or zero-width characters allowed between them. A
    // single bar such as U+2223 does not match and keeps its shape.
    static const QRegularExpression barRun(QStringLiteral("[%1](?:[%2\\x{200B}-\\x{200D}]*[%1])+").arg(bars, space));
    // Two or more, so that a single tab survives as a tab.
    static const QRegularExpression spaceRun(QStringLiteral("[ \\t]{2,}"));
    QString r = text;
    // These three are replaced even when they stand alone. It has to come before the bar runs,
    // whose class does not contain them.
    r.replace(QChar(0x2016), QLatin1Char('|')).replace(QChar(0x2551), QLatin1Char('|')).replace(QChar(0x2225), QLatin1Char('|'));
    r.replace(barRun, QStringLiteral("|"));
    r.replace(spaceRun, QStringLiteral(" "));
    // A run of blanks at either end is one space by now, and the trim removes it: "  News  "
    // becomes " News " and then "News".
    return trimText(r);
}

TEST(NormaliseNameOnePass, MatchesThePatternReplacements)
{
    const char16_t *tricky[] = {
        u"FR |  | TF1", u"| x |", u"||", u"|", u" | ", u"a|\t|b", u"a |\u200D\u200C| b", u"a\u2016\u2016b",
        u"\u2016", u"x \u2016 \u2551 y", u"a|\u0085|b",           // U+0085 is trimmed but does not join bars
        u"a|\n\r\u000B\f|b", u"Cafe\u0301  Noir", u"e\u0301|\u0301|", u"\U0001F600  |  \U0001F600",
        u"\t\t|\t\t", u"A\t \tB", u"|  x  |", u"\u3000|\u3000\u3000|\u3000", u"\"Q\"  \"R\"", u"a \u00A6\u01C0 b",
        u"\uFEFF|\uFEFF", u"  \u2502\u2503\u2223\uFF5C  "};
    for (const char16_t *t : tricky)
        EXPECT_EQ(normaliseName(q(t)), normaliseByPatterns(q(t))) << q(t).toStdString();

    // Random texts over the characters that matter, and some that merely look alike.
    const char16_t alphabet[] = {u'a',    u'Z',    u' ',    u' ',    u'\t',   u'|',    u'|',    u'\u00A6', u'\u01C0',
                                 u'\u2016', u'\u2223', u'\u2225', u'\u2502', u'\u2503', u'\u2551', u'\uFF5C', u'\u200B',
                                 u'\u200C', u'\u200D', u'\u200E', u'\uFEFF', u'\u00A0', u'\u3000', u'\u0085', u'\n',
                                 u'\u00E9', u'\u0301', u'\u2000', u'\u200A', u'\u2212', u'!',    u'"'};
    // The fixed seed makes a failure come back with the same texts on the next run.
    QRandomGenerator random(20261215);
    for (int round = 0; round < 20000; ++round) {
        QString t;
        // Lengths run from 0 to 11, so the empty text is covered. Eleven of the 32 entries of the
        // alphabet are bars, and the space and the plain bar are listed twice, which makes runs
        // common even in texts this short.
        const int length = int(random.bounded(12));
        for (int i = 0; i < length; ++i)
            t.append(QChar(alphabet[random.bounded(int(std::size(alphabet)))]));
        ASSERT_EQ(normaliseName(t), normaliseByPatterns(t)) << t.toStdString();
    }
}

class DisplayName : public ::testing::TestWithParam<TextCase> {};

// Tags are dropped from the front as long as some text remains: "FR| UK| Arte" loses two of them,
// while "FR |" keeps its only one.
TEST_P(DisplayName, DropsLeadingTags)
{
    EXPECT_EQ(channelDisplayName(q(GetParam().input)), q(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayName,
    ::testing::Values(TextCase{u"FR | TF1 HD", u"TF1 HD"}, TextCase{u"[UK] BBC One", u"BBC One"},
                      TextCase{u"EN - CNN", u"CNN"}, TextCase{u"UK-FHD: Sky News", u"Sky News"},
                      TextCase{u"FR| UK| Arte", u"Arte"}, TextCase{u"fr | TF1", u"fr | TF1"},
                      TextCase{u"ABCDE | X", u"ABCDE | X"}, TextCase{u"FR |", u"FR |"},
                      TextCase{u"FR | UK |", u"UK |"},              // stops before consuming the rest
                      TextCase{u"(DE) ZDF", u"ZDF"}, TextCase{u"US_4K | HBO", u"HBO"},
                      TextCase{u"FR-HEVC | X", u"FR-HEVC | X"},     // suffix longer than three
                      TextCase{u"EN-CNN", u"EN-CNN"},               // a hyphen needs spaces around it
                      TextCase{u"FR |\u00A0TF1", u"TF1"}, TextCase{u"\uFEFFFR | TF1", u"TF1"},
                      TextCase{u"FR | \u00C9cho", u"\u00C9cho"}, TextCase{u"\u00C9N | X", u"\u00C9N | X"},
                      TextCase{u"FR : \u3000", u"FR :"}));

TEST(Trim, RemovesTheConventionsWhiteSpaceOnly)
{
    EXPECT_EQ(trimText(q(u"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000\uFEFFx\uFEFF")),
              QStringLiteral("x"));
    // The zero-width space and U+180E are not white space here and stay at both ends.
    EXPECT_EQ(trimText(q(u"\u200Bx\u180E")), q(u"\u200Bx\u180E"));
}

TEST(InternCategory, CategoriesOfSeparateRecordsShareOneInstance)
{
    const Film a(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("mkv"), std::nullopt,
                 QStringLiteral("Action"));
    // The extension is put together at run time, so its data cannot be the literal that the first
    // film was given.
    const Film b(QStringLiteral("2"), QStringLiteral("B"), QString::fromLatin1("mk") + QLatin1Char('v'), std::nullopt,
                 QStringLiteral("  Action ") + QString());
    ASSERT_EQ(*b.category(), QStringLiteral("Action"));
    // Compares the addresses of the characters. Equal text alone would not show that the memory is
    // shared.
    EXPECT_EQ(a.category()->constData(), b.category()->constData());
    EXPECT_EQ(a.extension().constData(), b.extension().constData());
}

// The pool belongs to a thread, so the same text interned in two threads gives two instances.
TEST(InternCategory, AWorkerThreadHasItsOwnPool)
{
    const QString here = internCategory(QStringLiteral("Pool test ") + QString::number(1));
    const int sizeHere = internPoolSize();
    int sizeThere = -1;
    // Kept for its address alone; the text behind it may be gone when the thread has ended.
    const QChar *there = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        there = internCategory(QStringLiteral("Pool test ") + QString::number(1)).constData();
        sizeThere = internPoolSize();
    }));
    thread->start();
    // The thread writes to locals of this test, so it must have ended before they are read.
    thread->wait();
    EXPECT_EQ(sizeThere, 1);
    // The text interned here is still alive, so the worker's copy cannot have been placed at the
    // same address.
    EXPECT_NE(there, here.constData());
    EXPECT_EQ(internPoolSize(), sizeHere);
}

TEST(DerivedNames, AreComputedOnceAndKept)
{
    const Channel c(QStringLiteral("FR | \u00C9COLE TV"), QStringLiteral("http://x/1"));
    // The reference is held across a second call: the same address shows that the text is stored
    // in the record and not made anew.
    const QString &lower = c.nameLower();
    EXPECT_EQ(lower, QStringLiteral("fr | \u00E9cole tv"));
    EXPECT_EQ(&c.nameLower(), &lower);
    // The tag is gone and the capitals remain, so this does not come from the lower-case name.
    EXPECT_EQ(c.displayName(), QStringLiteral("\u00C9COLE TV"));
    EXPECT_EQ(&c.displayName(), &c.displayName());
}

} // namespace
