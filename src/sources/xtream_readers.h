#pragma once
// Turns the elements of a panel's catalogue answers into records.

#include "catalogue/records.h"
#include "sources/playlist.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace telvora {

// Category id (text form) to category name.
using XtreamCategoryMap = QHash<QString, QString>;

// From a categories answer: each object element with a "category_name" present and not null;
// key "category_id" in text form (a text unchanged), value the name in text form. A later
// element replaces an earlier one with the same key; an answer that is no list gives no map.
XtreamCategoryMap xtreamCategoryMap(const QJsonValue &answer);
// One element of a categories answer into the map, by the rule above. An id longer than any
// real one is left out; a name is kept to the length a record keeps.
void addXtreamCategory(XtreamCategoryMap &map, const QJsonObject &element);

// The category of an element: the map's value for the text form of "category_id"; none when
// the element has no "category_id" or the map has no such key.
std::optional<QString> xtreamCategoryOf(const QJsonObject &element, const XtreamCategoryMap &categories);

// A stream's address on a panel: base/kind/username/password/fileName, where each of the login's
// parts and the file name is one path segment whatever it holds ("/", "?", "#" and "%"
// encoded; ordinary values unchanged). baseAddress is the normalised server address.
QString xtreamStreamAddress(const QString &baseAddress, const QString &kind, const XtreamCredentials &credentials,
                            const QString &fileName);

// Null when the element has no "stream_id". baseAddress is the normalised server address.
ChannelPtr liveChannelFromXtream(const QJsonObject &element, const XtreamCategoryMap &categories,
                                 const QString &baseAddress, const XtreamCredentials &credentials,
                                 const QString &defaultName);
// Null when the element has no "stream_id".
FilmPtr filmFromXtream(const QJsonObject &element, const XtreamCategoryMap &categories, const QString &defaultName);
// Null when the element has no "series_id".
SeriesPtr seriesFromXtream(const QJsonObject &element, const XtreamCategoryMap &categories,
                           const QString &defaultName);

} // namespace telvora
