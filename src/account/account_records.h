#pragma once
// The records of the account service: the signed-in user and the envelope of every answer.

#include "account/ordered_json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace telvora {

struct AccountUser {
    qint64 id = 0;
    QString name;
    QString email;
    bool isAdmin = false;
    std::optional<QString> token; // the bearer token; never shown or logged
    bool mustChangePassword = false;

    // Reads a user object; `token`, when given, wins over the object's own. Throws TypeError for
    // a missing or wrongly typed field (`id` must be a JSON integer).
    static AccountUser fromJson(const QJsonObject &map, const std::optional<QString> &token = std::nullopt);
    // Keys in the order id, name, email, is_admin, token, must_change_password; no token is null.
    OrderedJson toJson() const;
    QByteArray toJsonText() const { return toJson().toJsonText(); }
    // A copy with the given fields replaced; an omitted one is kept, so a token is never cleared.
    AccountUser copyWith(const std::optional<QString> &newToken = std::nullopt,
                         std::optional<bool> newMustChangePassword = std::nullopt) const;

    bool operator==(const AccountUser &) const = default;
};

struct ApiEnvelope {
    bool success = false;
    std::optional<QString> message;
    QJsonValue data; // as decoded; null when absent

    // Throws TypeError when `success` is neither absent, null nor a boolean, or `message` is
    // neither absent, null nor a text.
    static ApiEnvelope fromJson(const QJsonObject &object);

    // `data` when it is an object, else an empty one.
    QJsonObject dataObject() const { return data.toObject(); }
};

} // namespace telvora
