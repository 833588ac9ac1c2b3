#pragma once
// The one order of every category list: the user's pinned categories first, in the user's
// order, then the others by language group (French, African, English, other), decayed usage,
// for films and series the latest year in the name, and name. Only the part of the user's order
// that the automatic order would not give by itself is stored, one text list per kind and
// playlist key. UI thread only.

#include "catalogue/usage_entry.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace telvora {

enum class CategoryLanguage { french, african, english, other };

// One category being ordered automatically.
struct CategoryRankEntry {
    CategoryRankEntry(QString name, CategoryLanguage language, double score, std::optional<int> year);

    QString name;
    CategoryLanguage language;
    // Decayed usage at the moment of ordering; 0 without usage.
    double score;
    std::optional<int> year;
    // lowerText(name), computed once for the sort.
    QString lowerName;
};

// The distinct names: the pinned ones present among them in pinned order, then the others in
// automatic order. withYear is for films and series.
QStringList orderCategories(const QStringList &names, const UsageMap &usage, const QStringList &pinned = {},
                            bool withYear = false);

// Negative, zero or positive; distinct names never compare equal.
int compareCategoryRank(const CategoryRankEntry &a, const CategoryRankEntry &b);

// Memoised per name.
CategoryLanguage categoryLanguageOf(const QString &name);
// Upper case with the French accents folded (À Â Ä to A, Ç to C, É È Ê Ë to E, Î Ï to I,
// Ô Ö to O, Ù Û Ü to U).
QString foldForMatching(const QString &text);
// The largest four-digit 19xx or 20xx number standing alone in the name.
std::optional<int> yearInCategoryName(const QString &name);

// Without its tail when the longest strictly ascending tail holds 8 or more names.
QStringList trimLegacySortedTail(const QStringList &order);
// The prefix of the screen order to store: the screen order without its longest tail that is
// already in automatic order among the visible names.
QStringList compactCategoryOrder(const QStringList &screenOrder, const QStringList &visibleNames,
                                 const UsageMap &usage, bool withYear);

// Stored pinned orders; empty without a key (films and series: without an active catalogue
// key). Orders stored by earlier versions lose their sorted tail once, at the first read.
QStringList channelCategoryOrder(const std::optional<QString> &playlistKey);
QStringList filmCategoryOrder();
QStringList seriesCategoryOrder();

// Stores an already compacted order; each returns whether it reached storage. Films and series
// store nothing (false) without an active catalogue key.
bool storeChannelCategoryOrder(const QString &playlistKey, const QStringList &order);
bool storeFilmCategoryOrder(const QStringList &order);
bool storeSeriesCategoryOrder(const QStringList &order);

// Removes the stored orders of every kind under a removed playlist's id.
void forgetPlaylistCategoryOrders(const QString &playlistId);

// Trims the sorted tails of every order stored by earlier versions, once per preference store.
// The readers run it; exposed for tests.
void migrateLegacyCategoryOrders();

} // namespace telvora
