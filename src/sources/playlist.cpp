/*
 * Converts playlists, account expiries and panel logins to and from JSON, and reads the last two
 * from what a panel supplies. The fromJson() readers are strict and throw on a wrong kind in most
 * fields, while fromUserInfo() and fromGetLink() take outside data and answer none when it is
 * unusable. An expiry has three states that must stay apart: not known, never expiring, and a
 * date. The JSON keys and type names are shared by writer and reader, so they have to change
 * together.
 */
#include "sources/playlist.h"

#include "base/errors.h"
#include "catalogue/text.h"
#include "sources/panel_values.h"

#include <QUrl>
#include <QUrlQuery>

namespace telvora {

namespace {

// The same span as kMaxEpochSeconds, in milliseconds.
constexpr qint64 kMaxMillis = 8'640'000'000'000'000LL;

QString requireText(const QJsonObject &json, const char *key)
{
    // A missing key reads as Undefined and so throws like a wrong kind; an empty text passes.
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString())
        throw TypeError(QStringLiteral("\"%1\" is not a text.").arg(QLatin1String(key)));
    return value.toString();
}

// An integral JSON number as a 64-bit integer, or none when the value is not one.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    // Stricter than intOrNull(): the text "5" is not taken as a number here.
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
        return variant.toLongLong();
    const double d = value.toDouble();
    if (d == double(qint64(d)))
        return qint64(d);
    return std::nullopt;
}

} // namespace

QString sourceTypeName(PlaylistSourceType type)
{
    return type == PlaylistSourceType::xtream ? QStringLiteral("xtream") : QStringLiteral("m3u");
}

// Must know each name sourceTypeName() writes. Playlist::fromJson() falls back to m3u for an
// unknown name, so a renamed type would quietly turn stored xtream playlists into m3u ones.
std::optional<PlaylistSourceType> sourceTypeFromName(const QString &name)
{
    if (name == QLatin1String("m3u"))
        return PlaylistSourceType::m3u;
    if (name == QLatin1String("xtream"))
        return PlaylistSourceType::xtream;
    return std::nullopt;
}

QDateTime localTimeFromMillis(qint64 millis)
{
    // Both limits are themselves valid times; only values beyond them throw.
    if (millis < -kMaxMillis || millis > kMaxMillis)
        throw RangeError(QStringLiteral("Time out of range."));
    return QDateTime::fromMSecsSinceEpoch(millis);
}

qint64 millisFromTime(const QDateTime &time)
{
    return time.toMSecsSinceEpoch();
}

AccountExpiry AccountExpiry::fromJson(const QJsonObject &json)
{
    const QJsonValue at = json.value(QLatin1String("at"));
    // No time means the account never expires, which is also what toJson() writes as null.
    if (at.isNull() || at.isUndefined())
        return AccountExpiry{};
    const std::optional<qint64> millis = integerOf(at);
    if (!millis)
        throw TypeError(QStringLiteral("\"at\" is not an integer."));
    return AccountExpiry{localTimeFromMillis(*millis)};
}

QJsonObject AccountExpiry::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("at"), expiresAt ? QJsonValue(millisFromTime(*expiresAt)) : QJsonValue(QJsonValue::Null));
    return json;
}

// Gives none when the expiry is unknown, an empty AccountExpiry when the account never expires,
// and a dated one otherwise. Callers have to keep the first two apart.
std::optional<AccountExpiry> AccountExpiry::fromUserInfo(const QJsonValue &userInfo)
{
    if (!userInfo.isObject())
        return std::nullopt;
    const QJsonValue exp = userInfo.toObject().value(QLatin1String("exp_date"));
    QString text;
    // An absent exp_date leaves text empty and so ends as never expiring, unlike a missing
    // user_info object, which gives none. Booleans, lists and objects become texts that
    // parseInteger() refuses, and they give none as well.
    if (!exp.isUndefined()) {
        // The value's text form: texts as they are, numbers in decimal, null as "null".
        if (exp.isString())
            text = exp.toString();
        else if (exp.isNull())
            text = QStringLiteral("null");
        else if (exp.isBool())
            text = exp.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else if (exp.isDouble())
            text = exp.toVariant().toString();
        else
            text = QStringLiteral("?");
        text = trimText(text);
    }
    if (text.isEmpty() || text == QLatin1String("null"))
        return AccountExpiry{};
    // Digits only: a NUL or anything after the number makes it no number.
    const std::optional<qint64> parsed = parseInteger(text);
    if (!parsed)
        return std::nullopt;
    const qint64 seconds = *parsed;
    // Zero and negative seconds count as no expiry date, so "0" means the account never expires.
    if (seconds < 1)
        return AccountExpiry{};
    // Beyond the date range there is no usable expiry; this never fails.
    if (seconds > kMaxMillis / 1000)
        return std::nullopt;
    // The check above divides the limit rather than multiplying the input, so this product cannot
    // overflow: 1700000000 s becomes 1700000000000 ms.
    return AccountExpiry{QDateTime::fromMSecsSinceEpoch(seconds * 1000)};
}

Playlist Playlist::fromJson(const QJsonObject &json)
{
    Playlist playlist;
    playlist.id = requireText(json, "id");
    playlist.name = requireText(json, "name");
    // A missing type, or one that is not a text, becomes an empty name here and falls back to m3u
    // as well.
    playlist.type = sourceTypeFromName(json.value(QLatin1String("type")).toString()).value_or(PlaylistSourceType::m3u);
    const QJsonValue url = json.value(QLatin1String("m3u_url"));
    if (url.isString())
        playlist.m3uUrl = url.toString();
    else if (!url.isNull() && !url.isUndefined())
        throw TypeError(QStringLiteral("\"m3u_url\" is not a text."));
    const QJsonValue count = json.value(QLatin1String("channel_count"));
    if (!count.isNull() && !count.isUndefined()) {
        const std::optional<qint64> n = integerOf(count);
        if (!n)
            throw TypeError(QStringLiteral("\"channel_count\" is not an integer."));
        playlist.channelCount = *n;
    }
    const QJsonValue expiry = json.value(QLatin1String("expiry"));
    // Any other kind is passed over and leaves the expiry unknown. Inside an object, a bad "at"
    // still throws and fails the whole playlist.
    if (expiry.isObject())
        playlist.expiry = AccountExpiry::fromJson(expiry.toObject());
    return playlist;
}

QJsonObject Playlist::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("type"), sourceTypeName(type));
    json.insert(QStringLiteral("m3u_url"), m3uUrl ? QJsonValue(*m3uUrl) : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("channel_count"), channelCount);
    // The key is left out while the expiry is unknown; a never-expiring account is written as an
    // object whose "at" is null.
    if (expiry)
        json.insert(QStringLiteral("expiry"), expiry->toJson());
    return json;
}

XtreamCredentials XtreamCredentials::fromJson(const QJsonObject &json)
{
    return XtreamCredentials{requireText(json, "host"), requireText(json, "username"), requireText(json, "password")};
}

QJsonObject XtreamCredentials::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("host"), host);
    json.insert(QStringLiteral("username"), username);
    json.insert(QStringLiteral("password"), password);
    return json;
}

std::optional<XtreamCredentials> XtreamCredentials::fromGetLink(const QString &link)
{
    const QUrl url(trimText(link), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    // Kept percent-encoded, because the part before "/get.php" goes back into the host address
    // unchanged.
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1String("/get.php")))
        return std::nullopt;

    // The panel reads its query the PHP way: "+" is a space, then percent-decoding.
    std::optional<QString> username;
    std::optional<QString> password;
    const QString query = url.query(QUrl::FullyEncoded);
    // Split while still encoded, so that a "%26" inside a password does not cut the pair in two.
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so a value may hold more of them. A key without one has an
        // empty value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString rawKey = eq < 0 ? pair : pair.left(eq);
        const QString rawValue = eq < 0 ? QString() : pair.mid(eq + 1);
        // Plus signs are replaced before the percent-decoding; the other way round an encoded plus
        // would turn into a space. "a%2Bb+c" gives "a+b c".
        auto decode = [](QString raw) {
            raw.replace(QLatin1Char('+'), QLatin1Char(' '));
            return QUrl::fromPercentEncoding(raw.toUtf8());
        };
        const QString key = decode(rawKey);
        if (key == QLatin1String("username") && !username)
            username = decode(rawValue);
        else if (key == QLatin1String("password") && !password)
            password = decode(rawValue);
    }
    // The password may be empty but its key must be there; the username must hold text.
    if (!username || username->isEmpty() || !password)
        return std::nullopt;

    // QUrl gives an IPv6 host without its brackets, and they are needed again before a port can
    // follow.
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString base = url.scheme() + QStringLiteral("://") + host;
    // port() is -1 when the link names none, and the address then stays without one.
    if (url.port() >= 0)
        base += QLatin1Char(':') + QString::number(url.port());
    // sizeof counts the closing NUL, hence the -1: eight characters go, so "/tv/get.php" leaves
    // "/tv" and "/get.php" leaves nothing.
    base += path.left(path.size() - int(sizeof("/get.php") - 1));
    return XtreamCredentials{base, *username, *password};
}

} // namespace telvora
