/*
 * Keeps the categories the user put under parental control, per catalogue kind and playlist key,
 * and decides which category names are hidden. Sets are read from the preferences once and then
 * served from a cache shared by the whole process, so each change of a stored set has to update or
 * drop its cache entry too. Names that look adult are found from the text alone and are never
 * stored as controlled; hiddenCategoriesOf joins both sources for the list at hand.
 */
#include "library/controlled_categories.h"

#include "base/preferences.h"
#include "library/bounded_memo.h"
#include "library/category_order.h"
#include "sources/playlist_registry.h"

#include <QRegularExpression>

namespace telvora {

namespace {

// Keyed by the full preference key, so one map serves all kinds and playlists. Nothing here locks
// it: calls must come from one thread.
QHash<QString, ControlledSetPtr> &controlledCache()
{
    static QHash<QString, ControlledSetPtr> cache;
    return cache;
}

ControlledSetPtr activeControlled(CatalogueKind kind)
{
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    if (!key)
        return noControlledCategories();
    return controlledCategoriesOf(kind, *key);
}

// Works on folded text, so only capitals and digits are word characters; a space, "|", "-" or any
// other sign ends a word.
bool isTokenCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool computeAdult(const QString &name)
{
    // The first group refuses a digit before the number: "FILMS 18 +" matches, "118+" does not.
    static const QRegularExpression eighteen(QStringLiteral("(^|[^0-9])(18\\s*\\+|\\+\\s*18|18\\s*PLUS|PLUS\\s*18)"));
    static const QSet<QString> words{
        QStringLiteral("XXX"),      QStringLiteral("ADULT"),       QStringLiteral("ADULTS"),
        QStringLiteral("ADULTE"),   QStringLiteral("ADULTES"),     QStringLiteral("ADULTO"),
        QStringLiteral("ADULTOS"),  QStringLiteral("PORN"),        QStringLiteral("PORNO"),
        QStringLiteral("PORNS"),    QStringLiteral("PORNOGRAPHIE"), QStringLiteral("PORNOGRAPHY"),
        QStringLiteral("SEX"),      QStringLiteral("SEXE"),        QStringLiteral("SEXO"),
        QStringLiteral("SEXY"),     QStringLiteral("EROTIC"),      QStringLiteral("EROTICA"),
        QStringLiteral("EROTIQUE"), QStringLiteral("EROTIQUES"),   QStringLiteral("EROTICO"),
        QStringLiteral("HENTAI"),   QStringLiteral("NSFW"),        QStringLiteral("PLAYBOY"),
        QStringLiteral("HUSTLER"),  QStringLiteral("BRAZZERS"),    QStringLiteral("LIBERTIN"),
        QStringLiteral("LIBERTINE"),
    };
    // Folding comes first because the words and the pattern are written in capitals without
    // accents.
    QString text = foldForMatching(name);
    // This phrase holds a listed word without being adult, so it goes before the tests. The space
    // put in its place keeps its neighbours apart as separate words.
    text.replace(QStringLiteral("ADULT SWIM"), QStringLiteral(" "));
    if (eighteen.match(text).hasMatch())
        return true;
    qsizetype start = -1;
    // Runs one step past the end so that a word closing the text is tested as well. In "FR|XXX",
    // "FR" is cut at 2 and rejected, "XXX" starts at 3 and is cut at 6, the text's size. Only
    // whole words count: "ESSEX" is not a match.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inToken = i < text.size() && isTokenCharacter(text.at(i));
        if (inToken && start < 0)
            start = i;
        if (!inToken && start >= 0) {
            if (words.contains(text.mid(start, i - start)))
                return true;
            start = -1;
        }
    }
    return false;
}

} // namespace

QString controlledCategoriesKey(CatalogueKind kind, const QString &playlistKey)
{
    // Stored sets are found by this exact form, and removeAllControlledCategories relies on the
    // prefix standing first; changing either loses sight of what is already stored.
    return kControlledPrefix + catalogueKindKey(kind) + QLatin1Char('_') + playlistKey;
}

const ControlledSetPtr &noControlledCategories()
{
    // One object for every empty answer, so that comparing pointers is enough to see that nothing
    // changed.
    static const ControlledSetPtr empty = std::make_shared<const OrderedTextSet>();
    return empty;
}

ControlledSetPtr controlledCategoriesOf(CatalogueKind kind, const QString &playlistKey)
{
    const QString key = controlledCategoriesKey(kind, playlistKey);
    QHash<QString, ControlledSetPtr> &cache = controlledCache();
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const std::optional<QStringList> stored = preferences().getStringList(key);
    // A missing preference is cached as the empty set, so it is not looked up again. A preference
    // written without going through this cache stays unseen until the entry is dropped.
    ControlledSetPtr set = stored ? std::make_shared<const OrderedTextSet>(OrderedTextSet::fromList(*stored))
                                  : noControlledCategories();
    cache.insert(key, set);
    return set;
}

ControlledSetPtr controlledChannelCategories(const std::optional<QString> &playlistKey)
{
    if (!playlistKey)
        return noControlledCategories();
    return controlledCategoriesOf(CatalogueKind::live, *playlistKey);
}

ControlledSetPtr controlledFilmCategories()
{
    return activeControlled(CatalogueKind::movies);
}

ControlledSetPtr controlledSeriesCategories()
{
    return activeControlled(CatalogueKind::series);
}

bool saveControlledCategories(CatalogueKind kind, const QString &playlistKey, const OrderedTextSet &categories)
{
    const QString key = controlledCategoriesKey(kind, playlistKey);
    // The cache takes the new set before the write, so it applies for the rest of the run even
    // when storing fails; the result tells only whether the preferences took it.
    controlledCache().insert(key, categories.isEmpty() ? noControlledCategories()
                                                       : std::make_shared<const OrderedTextSet>(categories));
    // An empty set is stored as no key at all, which controlledCategoriesOf reads back as empty.
    if (categories.isEmpty())
        return preferences().remove(key);
    return preferences().setStringList(key, categories.toList());
}

void clearControlledCategoryCache()
{
    controlledCache().clear();
}

void forgetPlaylistControlledCategories(const QString &playlistId)
{
    // A playlist id serves as the playlist key here, and each kind has its own entry. Preference
    // and cache go together, or the cache would still answer with the old set.
    for (CatalogueKind kind : {CatalogueKind::live, CatalogueKind::movies, CatalogueKind::series}) {
        const QString key = controlledCategoriesKey(kind, playlistId);
        preferences().remove(key);
        controlledCache().remove(key);
    }
}

bool removeAllControlledCategories()
{
    clearControlledCategoryCache();
    bool stored = true;
    PreferenceStore &prefs = preferences();
    for (const QString &key : prefs.keys()) {
        if (key.startsWith(kControlledPrefix))
            stored = prefs.remove(key) && stored;
    }
    return stored;
}

bool isAdultCategory(const QString &name)
{
    // The answer depends on the name alone, so a remembered one never goes stale.
    static BoundedMemo<QString, bool> memo(computeAdult);
    return memo(name);
}

OrderedTextSet hiddenCategoriesOf(const QStringList &names, const OrderedTextSet &controlled, OrderedTextSet *adult)
{
    QStringList adultNames;
    for (const QString &name : names) {
        if (isAdultCategory(name))
            adultNames.append(name);
    }
    // With names News, XXX, Sport and controlled Sport, Old, the result is Sport, XXX. Old has no
    // category in this list and is left out, but stays in the stored set for when it returns.
    const QSet<QString> present(names.cbegin(), names.cend());
    QStringList hidden;
    for (const QString &name : controlled.toList()) {
        if (present.contains(name))
            hidden.append(name);
    }
    hidden.append(adultNames);
    // The optional output gets all adult names, including those the user also controls; null means
    // the caller does not need them.
    if (adult)
        *adult = OrderedTextSet::fromList(adultNames);
    return OrderedTextSet::fromList(hidden);
}

} // namespace telvora
