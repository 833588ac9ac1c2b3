/*
 * Converts between JSON values and their text forms, passing through UTF-8 because QJsonDocument
 * reads and writes bytes.
 */
#include "base/json.h"

#include <QJsonDocument>

#include <cmath>

namespace telvora {

std::optional<qint64> jsonInteger(const QJsonValue &value, qint64 limit)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // These tests come before the cast, since converting a double outside the range of qint64 is
    // undefined. With limit 100, 7.0 gives 7, while 7.5 and 101.0 give none.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > double(limit))
        return std::nullopt;
    return qint64(d);
}

QString compactJsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compactJsonText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> jsonObjectFromText(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // A failed parse leaves a null document, so this one test also covers damaged text.
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QJsonArray> jsonArrayFromText(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    return doc.array();
}

} // namespace telvora
