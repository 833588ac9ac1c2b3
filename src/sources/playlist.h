#pragma once
// The records of the playlist registry: a playlist, its source type, the expiry of an Xtream
// account and the login of an Xtream panel.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace telvora {

enum class PlaylistSourceType { m3u, xtream };

QString sourceTypeName(PlaylistSourceType type);
// A text that names no type counts as absent.
std::optional<PlaylistSourceType> sourceTypeFromName(const QString &name);

// The expiry of an Xtream account. Without expiresAt the account never expires.
struct AccountExpiry {
    std::optional<QDateTime> expiresAt;

    bool neverExpires() const { return !expiresAt.has_value(); }

    // {"at": milliseconds since the epoch, or null}. A time beyond the date range is a
    // RangeError; a wrong type a TypeError.
    static AccountExpiry fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // The expiry told by the user_info object of an account answer, or none when it tells
    // nothing usable. Never fails.
    static std::optional<AccountExpiry> fromUserInfo(const QJsonValue &userInfo);

    bool operator==(const AccountExpiry &other) const = default;
};

struct Playlist {
    QString id;
    QString name;
    PlaylistSourceType type = PlaylistSourceType::m3u;
    std::optional<QString> m3uUrl;
    qint64 channelCount = 0;
    std::optional<AccountExpiry> expiry;

    // Throws TypeError when "id" or "name" is not a text, or when a value has the wrong type.
    static Playlist fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const Playlist &other) const = default;
};

struct XtreamCredentials {
    QString host;
    QString username;
    QString password;

    // Throws TypeError unless all three keys hold texts.
    static XtreamCredentials fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // The login carried by a panel's get.php link, or none.
    static std::optional<XtreamCredentials> fromGetLink(const QString &link);

    bool operator==(const XtreamCredentials &other) const = default;
};

// Milliseconds since the epoch as a local date-time; RangeError beyond +-8.64e15 ms.
QDateTime localTimeFromMillis(qint64 millis);
// The inverse, floored.
qint64 millisFromTime(const QDateTime &time);

} // namespace telvora
