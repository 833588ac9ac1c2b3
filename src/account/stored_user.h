#pragma once
// The session as kept in the secure store: the user record (with its bearer token) and the
// sign-in status. Readers use SecureStoreCache only.

#include "account/account_records.h"

#include <QString>

#include <optional>

namespace telvora {

inline const QString kStoredUserKey = QStringLiteral("user");
inline const QString kLogInStatusKey = QStringLiteral("log_in_status");

// The stored user, or none when there is none. A damaged record (not JSON, not an object, not a
// user) is removed from the cache and the store and reads as none: it would otherwise fail
// every request, sign-in included, and keep the user out for good.
std::optional<AccountUser> loadStoredUser();

} // namespace telvora
