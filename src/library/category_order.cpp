/*
 * Orders category names for display and stores the user's own arrangement per playlist. Pinned
 * names come first; the rest are ranked by language, usage score, optional year and name.
 * compactCategoryOrder reduces a full screen order to the pins worth storing, and orderCategories
 * expands such pins again. Stored lists are read and written through two helpers that first run a
 * one-time trim of older lists. Film and series orders use the active catalogue key, channel
 * orders a key from the caller.
 */
#include "library/category_order.h"

#include "base/clock.h"
#include "base/preferences.h"
#include "catalogue/text.h"
#include "library/active_key.h"
#include "library/bounded_memo.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <string_view>

namespace telvora {

namespace {

const QString kChannelOrderPrefix = QStringLiteral("category_order_");
const QString kFilmOrderPrefix = QStringLiteral("movie_category_order_");
const QString kSeriesOrderPrefix = QStringLiteral("series_category_order_");
// Set once the orders of earlier versions have been trimmed. Its name shares no order prefix.
const QString kLegacyTrimDone = QStringLiteral("legacy_category_orders_trimmed");

// An ascending run at the end of an old list counts as automatic sorting from this length on;
// shorter runs are kept as the user's choice.
constexpr qsizetype kLegacySortedTailLength = 8;

// A view into the text's own buffer, valid only while that text lives unchanged.
std::u16string_view units(const QString &text)
{
    return std::u16string_view(QStringView(text).utf16(), size_t(text.size()));
}

// By UTF-16 code units, as the stored orders were compared.
int compareUnits(const QString &a, const QString &b)
{
    return units(a).compare(units(b));
}

// Short codes count only as the first token of a name: "FR| CINEMA" is French, while "CINEMA FR"
// is other.
const QHash<QString, CategoryLanguage> &firstTokenTable()
{
    static const QHash<QString, CategoryLanguage> table = {
        {QStringLiteral("FR"), CategoryLanguage::french},   {QStringLiteral("FRA"), CategoryLanguage::french},
        {QStringLiteral("AF"), CategoryLanguage::african},  {QStringLiteral("AFR"), CategoryLanguage::african},
        {QStringLiteral("EN"), CategoryLanguage::english},  {QStringLiteral("ENG"), CategoryLanguage::english},
        {QStringLiteral("UK"), CategoryLanguage::english},  {QStringLiteral("GB"), CategoryLanguage::english},
        {QStringLiteral("US"), CategoryLanguage::english},  {QStringLiteral("USA"), CategoryLanguage::english},
    };
    return table;
}

// Whole words that decide the language wherever they stand. They are written without accents
// because tokens are looked up after folding.
const QHash<QString, CategoryLanguage> &anyTokenTable()
{
    // The lambda fills the table once, on first use.
    static const QHash<QString, CategoryLanguage> table = [] {
        QHash<QString, CategoryLanguage> t;
        for (const char *token : {"FRANCE", "FRENCH", "FRANCAIS", "FRANCAISE", "FRANCAISES", "FRANCOPHONE", "FRANCOPHONES"})
            t.insert(QLatin1String(token), CategoryLanguage::french);
        for (const char *token : {"AFRICA", "AFRIQUE", "AFRICAN", "AFRICAIN", "AFRICAINE", "AFRICAINS", "AFRICAINES"})
            t.insert(QLatin1String(token), CategoryLanguage::african);
        for (const char *token : {"ENGLISH", "ANGLAIS"})
            t.insert(QLatin1String(token), CategoryLanguage::english);
        return t;
    }();
    return table;
}

bool isTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// Cuts the folded name into runs of A-Z and 0-9 and returns at the first run a table knows. "VIP:
// Français" folds to "VIP: FRANÇAIS" without its cedilla, giving VIP and then FRANCAIS, so French.
CategoryLanguage computeLanguage(const QString &name)
{
    const QString folded = foldForMatching(name);
    bool first = true;
    qsizetype i = 0;
    while (i < folded.size()) {
        if (!isTokenChar(folded.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < folded.size() && isTokenChar(folded.at(i)))
            ++i;
        const QString token = folded.mid(start, i - start);
        if (first) {
            // Cleared even when the code table has no match; the first token is then still tried
            // as a whole word.
            first = false;
            if (auto it = firstTokenTable().constFind(token); it != firstTokenTable().constEnd())
                return *it;
        }
        if (auto it = anyTokenTable().constFind(token); it != anyTokenTable().constEnd())
            return *it;
    }
    return CategoryLanguage::other;
}

// Expects upper-case input, as foldForMatching supplies it. Letters not listed stay unchanged and
// therefore split a token in computeLanguage.
char16_t foldedLetter(char16_t c)
{
    switch (c) {
    case u'À': case u'Â': case u'Ä': return u'A';
    case u'Ç': return u'C';
    case u'É': case u'È': case u'Ê': case u'Ë': return u'E';
    case u'Î': case u'Ï': return u'I';
    case u'Ô': case u'Ö': return u'O';
    case u'Ù': case u'Û': case u'Ü': return u'U';
    default: return c;
    }
}

QStringList storedOrder(const QString &key)
{
    // The trim must come before the read, or an old list would be returned with its sorted tail
    // taken for pins.
    migrateLegacyCategoryOrders();
    return preferences().getStringList(key).value_or(QStringList());
}

bool storeOrder(const QString &key, const QStringList &order)
{
    // Anything stored from now on is the user's own order and must never be trimmed.
    migrateLegacyCategoryOrders();
    return preferences().setStringList(key, order);
}

} // namespace

// lowerName is built from the member name, since name_ has been moved from by then. This relies on
// name being declared before lowerName.
CategoryRankEntry::CategoryRankEntry(QString name_, CategoryLanguage language_, double score_, std::optional<int> year_)
    : name(std::move(name_)), language(language_), score(score_), year(year_), lowerName(lowerText(name))
{
}

QString foldForMatching(const QString &text)
{
    QString upper = text.toUpper();
    const bool ascii = std::all_of(upper.cbegin(), upper.cend(), [](QChar c) { return c.unicode() < 128; });
    if (ascii)
        return upper;
    // The folded letters are all in the BMP, so a surrogate half is never one of them and can
    // be copied as it is.
    for (QChar &c : upper)
        c = QChar(foldedLetter(c.unicode()));
    return upper;
}

CategoryLanguage categoryLanguageOf(const QString &name)
{
    // One memo serves all callers and has no lock, so calls must stay on one thread.
    static BoundedMemo<QString, CategoryLanguage> memo(computeLanguage);
    return memo(name);
}

std::optional<int> yearInCategoryName(const QString &name)
{
    // Without Unicode properties \d is the ASCII digits only.
    static const QRegularExpression pattern(QStringLiteral("(?<!\\d)(?:19|20)\\d{2}(?!\\d)"));
    std::optional<int> best;
    QRegularExpressionMatchIterator it = pattern.globalMatch(name);
    while (it.hasNext()) {
        const int year = it.next().captured(0).toInt();
        if (!best || year > *best)
            best = year;
    }
    return best;
}

// Negative puts a first. Languages rank in the order of their enum values, so reordering
// CategoryLanguage changes what users see.
int compareCategoryRank(const CategoryRankEntry &a, const CategoryRankEntry &b)
{
    if (a.language != b.language)
        return int(a.language) < int(b.language) ? -1 : 1;
    if (a.score != b.score)
        return a.score > b.score ? -1 : 1;
    if (a.year != b.year) {
        // A name without a year comes after those with one, and later years come first.
        if (!a.year)
            return 1;
        if (!b.year)
            return -1;
        return *a.year > *b.year ? -1 : 1;
    }
    // Names equal but for case are settled by the exact text, so only identical names compare as
    // equal.
    if (const int c = compareUnits(a.lowerName, b.lowerName))
        return c;
    return compareUnits(a.name, b.name);
}

// Returns each distinct name once. Pins that are not among the names are skipped, and a repeated
// pin keeps its first place.
QStringList orderCategories(const QStringList &names, const UsageMap &usage, const QStringList &pinned, bool withYear)
{
    QStringList distinct;
    QSet<QString> members;
    distinct.reserve(names.size());
    for (const QString &name : names) {
        if (!members.contains(name)) {
            members.insert(name);
            distinct.append(name);
        }
    }

    QStringList result;
    QSet<QString> placed;
    for (const QString &name : pinned) {
        if (members.contains(name) && !placed.contains(name)) {
            placed.insert(name);
            result.append(name);
        }
    }

    // Read once, so that all scores are decayed to the same moment and stay comparable.
    const qint64 now = appClock().nowMicros();
    std::vector<CategoryRankEntry> entries;
    entries.reserve(size_t(distinct.size() - result.size()));
    for (const QString &name : distinct) {
        if (placed.contains(name))
            continue;
        const auto used = usage.find(name);
        // A category never used scores 0 and is then placed by year and name within its language.
        const double score = used == usage.end() ? 0.0 : used->second.decayedScore(now);
        entries.emplace_back(name, categoryLanguageOf(name), score, withYear ? yearInCategoryName(name) : std::nullopt);
    }
    // std::sort may swap equal entries, but the names are distinct, so no two compare as equal.
    std::sort(entries.begin(), entries.end(),
              [](const CategoryRankEntry &a, const CategoryRankEntry &b) { return compareCategoryRank(a, b) < 0; });
    for (const CategoryRankEntry &entry : entries)
        result.append(entry.name);
    return result;
}

// Drops the longest strictly ascending run at the end if it has at least 8 names. Sport followed
// by A to H leaves only Sport; followed by A to G, the list stays whole. A list of 8 or more that
// ascends throughout becomes empty.
QStringList trimLegacySortedTail(const QStringList &order)
{
    if (order.isEmpty())
        return order;
    qsizetype start = order.size() - 1;
    while (start > 0 && compareUnits(order.at(start - 1), order.at(start)) < 0)
        --start;
    if (order.size() - start < kLegacySortedTailLength)
        return order;
    return order.mid(0, start);
}

// Finds the shortest head to store as pins. With the automatic order A B C D and the screen order
// C A B D, the walk from the end accepts D, B and A, stops at C, and returns just C. If both lists
// hold the same names, orderCategories rebuilds the screen order from that. An untouched automatic
// order gives an empty list.
QStringList compactCategoryOrder(const QStringList &screenOrder, const QStringList &visibleNames, const UsageMap &usage,
                                 bool withYear)
{
    // No pins are passed, so this is the pure automatic order. withYear must match the value used
    // for display, or the ranks would differ.
    const QStringList automatic = orderCategories(visibleNames, usage, {}, withYear);
    QHash<QString, qsizetype> rank;
    rank.reserve(automatic.size());
    for (qsizetype i = 0; i < automatic.size(); ++i)
        rank.insert(automatic.at(i), i);

    qsizetype cut = screenOrder.size();
    // One above the highest rank, so the last name passes if it is visible at all.
    qsizetype nextRank = automatic.size();
    while (cut > 0) {
        const auto it = rank.constFind(screenOrder.at(cut - 1));
        // A name that is no longer visible has no rank; it ends the walk and stays in the stored
        // head.
        if (it == rank.constEnd() || *it >= nextRank)
            break;
        nextRank = *it;
        --cut;
    }
    return screenOrder.mid(0, cut);
}

// Without a playlist there is no key to read, and the result is the same empty list as for an
// order never stored.
QStringList channelCategoryOrder(const std::optional<QString> &playlistKey)
{
    return playlistKey ? storedOrder(kChannelOrderPrefix + *playlistKey) : QStringList();
}

QStringList filmCategoryOrder()
{
    const std::optional<QString> key = activeKeyed(kFilmOrderPrefix);
    return key ? storedOrder(*key) : QStringList();
}

QStringList seriesCategoryOrder()
{
    const std::optional<QString> key = activeKeyed(kSeriesOrderPrefix);
    return key ? storedOrder(*key) : QStringList();
}

// Works from the given id and not the active key, so the orders of a playlist that is not active
// can be removed too.
void forgetPlaylistCategoryOrders(const QString &playlistId)
{
    for (const QString &prefix : {kChannelOrderPrefix, kFilmOrderPrefix, kSeriesOrderPrefix})
        preferences().remove(prefix + playlistId);
}

bool storeChannelCategoryOrder(const QString &playlistKey, const QStringList &order)
{
    return storeOrder(kChannelOrderPrefix + playlistKey, order);
}

bool storeFilmCategoryOrder(const QStringList &order)
{
    const std::optional<QString> key = activeKeyed(kFilmOrderPrefix);
    // With no active key nothing is written and the result is false; the short circuit also keeps
    // the empty key from being read.
    return key && storeOrder(*key, order);
}

bool storeSeriesCategoryOrder(const QStringList &order)
{
    const std::optional<QString> key = activeKeyed(kSeriesOrderPrefix);
    return key && storeOrder(*key, order);
}

void migrateLegacyCategoryOrders()
{
    // Earlier versions stored the whole list with the automatically sorted rest at its end.
    // Trimming it at every read would also drop a user's own ascending pins, so it runs once.
    PreferenceStore &prefs = preferences();
    if (prefs.getBool(kLegacyTrimDone).value_or(false))
        return;
    for (const QString &key : prefs.keys()) {
        // All three tests are needed, as the film and series prefixes do not begin with the
        // channel one.
        if (!key.startsWith(kChannelOrderPrefix) && !key.startsWith(kFilmOrderPrefix) &&
            !key.startsWith(kSeriesOrderPrefix))
            continue;
        const std::optional<QStringList> order = prefs.getStringList(key);
        if (!order)
            continue;
        // Uses the store directly: storedOrder and storeOrder call this function themselves and
        // would recurse while the flag is unset.
        const QStringList trimmed = trimLegacySortedTail(*order);
        if (trimmed != *order)
            prefs.setStringList(key, trimmed);
    }
    // Set after the loop, once every key has been visited; later calls return at the check above.
    prefs.setBool(kLegacyTrimDone, true);
}

} // namespace telvora
