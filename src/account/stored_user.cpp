#include "account/stored_user.h"

#include "account/account_log.h"
#include "base/errors.h"
#include "base/secure_store.h"

#include <QJsonDocument>

namespace telvora {

std::optional<AccountUser> loadStoredUser()
{
    const std::optional<QString> text = secureStoreCache().get(kStoredUserKey);
    if (!text)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        try {
            return AccountUser::fromJson(document.object());
        } catch (const TypeError &) {
        }
    }
    // No text: the record holds the token.
    qCWarning(lcAccount, "the stored user does not read; it is removed");
    secureStoreCache().remove(kStoredUserKey);
    secureStoreDelete(kStoredUserKey); // not waited for: the cache already says "no user"
    return std::nullopt;
}

} // namespace telvora
