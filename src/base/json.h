#pragma once
// JSON helpers shared by every store that keeps JSON in a preference entry or a file: stored
// numbers arrive as doubles, and stored texts may be damaged (read as "nothing" by the caller).

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace telvora {

// The integer value when it is a whole number with |value| <= limit, else none. Limits below
// 2^53 keep the check exact.
std::optional<qint64> jsonInteger(const QJsonValue &value, qint64 limit);

// Compact JSON text of an object or a list, as stored in preference entries.
QString compactJsonText(const QJsonObject &object);
QString compactJsonText(const QJsonArray &array);

// The object or list a text holds; none when the text is not JSON or holds another kind.
std::optional<QJsonObject> jsonObjectFromText(const QString &text);
std::optional<QJsonArray> jsonArrayFromText(const QString &text);

} // namespace telvora
