/*
 * Converts between the service's JSON and the account records, refusing wrong types instead of
 * coercing them. Both records share the same optional-field readers, which treat absent and null
 * alike and throw a TypeError for any other mismatch. toJson() writes the keys that fromJson()
 * reads, so a stored user can be read back.
 */
#include "account/account_records.h"

#include "base/errors.h"

#include <QVariant>

namespace telvora {

namespace {

// Only the record and the key go into the text, as in: The user's "email" is missing or of the
// wrong type. A token's value stays out of it.
[[noreturn]] void wrongField(const QString &record, const QString &key)
{
    throw TypeError(QStringLiteral("The %1's \"%2\" is missing or of the wrong type.").arg(record, key));
}

// An empty text is accepted; absent and null are not, since neither is a string.
QString requiredText(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    if (!value.isString())
        wrongField(QStringLiteral("user"), key);
    return value.toString();
}

// A missing flag is false, so a user without is_admin is no admin; 1 or "true" throws.
bool optionalFlag(const QJsonObject &map, const QString &key, const QString &record)
{
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull())
        return false;
    if (!value.isBool())
        wrongField(record, key);
    return value.toBool();
}

std::optional<QString> optionalText(const QJsonObject &map, const QString &key, const QString &record)
{
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongField(record, key);
    return value.toString();
}

} // namespace

AccountUser AccountUser::fromJson(const QJsonObject &map, const std::optional<QString> &token)
{
    const QString user = QStringLiteral("user");
    AccountUser result;
    // The parser keeps whole numbers apart from fractions: 12 is an integer, 12.5 or 1e30 is not.
    const QJsonValue id = map.value(QStringLiteral("id"));
    // isDouble() holds for whole numbers and fractions, so the variant's type decides. toInteger()
    // alone would turn 12.5 into 0 instead of failing.
    if (!id.isDouble() || id.toVariant().typeId() != QMetaType::LongLong)
        wrongField(user, QStringLiteral("id"));
    result.id = id.toInteger();
    result.name = requiredText(map, QStringLiteral("name"));
    result.email = requiredText(map, QStringLiteral("email"));
    result.isAdmin = optionalFlag(map, QStringLiteral("is_admin"), user);
    // With a token given, the object's own is not even looked at, so a wrongly typed one there
    // does not throw.
    result.token = token ? token : optionalText(map, QStringLiteral("token"), user);
    result.mustChangePassword = optionalFlag(map, QStringLiteral("must_change_password"), user);
    return result;
}

OrderedJson AccountUser::toJson() const
{
    return orderedJsonObject({
        {QStringLiteral("id"), OrderedJson::fromInteger(id)},
        {QStringLiteral("name"), OrderedJson::fromString(name)},
        {QStringLiteral("email"), OrderedJson::fromString(email)},
        {QStringLiteral("is_admin"), OrderedJson::fromBool(isAdmin)},
        {QStringLiteral("token"), token ? OrderedJson::fromString(*token) : OrderedJson::null()},
        {QStringLiteral("must_change_password"), OrderedJson::fromBool(mustChangePassword)},
    });
}

AccountUser AccountUser::copyWith(const std::optional<QString> &newToken, std::optional<bool> newMustChangePassword) const
{
    AccountUser copy = *this;
    if (newToken)
        copy.token = newToken;
    // The optional tells false from omitted, so the flag can be switched off as well as on.
    if (newMustChangePassword)
        copy.mustChangePassword = *newMustChangePassword;
    return copy;
}

ApiEnvelope ApiEnvelope::fromJson(const QJsonObject &object)
{
    const QString answer = QStringLiteral("answer");
    ApiEnvelope envelope;
    // An answer without success reads as false, which postForEnvelope() refuses by default.
    envelope.success = optionalFlag(object, QStringLiteral("success"), answer);
    envelope.message = optionalText(object, QStringLiteral("message"), answer);
    const QJsonValue data = object.value(QStringLiteral("data"));
    envelope.data = data.isUndefined() ? QJsonValue() : data;
    return envelope;
}

} // namespace telvora
