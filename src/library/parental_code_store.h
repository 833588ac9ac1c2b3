#pragma once
// The parental code is never stored: the secure store keeps "<salt>:<digest>" under
// "parental_pin", the digest being SHA-256 of "<salt>:<code>". Wrong entries are counted in the
// lock record "parental_lock" of the preference store, so a lock-out survives a restart.
// UI thread only.

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace telvora {

inline const QString kParentalPinKey = QStringLiteral("parental_pin");
inline const QString kParentalLockKey = QStringLiteral("parental_lock");

// Equal exactly when both texts have the same length and code units; the time taken depends
// only on the lengths.
bool constantTimeEquals(const QString &a, const QString &b);

class ParentalCodeStore {
public:
    // 16 bytes of the system's secure generator as 32 lowercase hex characters.
    static QString newSalt();
    // SHA-256 over the UTF-8 of "<salt>:<code>", 64 lowercase hex characters.
    static QString pinDigest(const QString &salt, const QString &code);

    // Stores a new salt and digest for the code. True only when the keyring took it; otherwise
    // the previous entry (or none) is back in the cache, so the run and the next start agree.
    QCoro::Task<bool> savePin(QString code);
    // Whether the code matches the stored entry; false without one or with a damaged one.
    bool verifyPin(const QString &code) const;
    // Whether an entry is stored.
    bool hasPin() const;
    // Removes the entry from the cache and the keyring; true only when the keyring took it,
    // otherwise the entry is back in the cache.
    QCoro::Task<bool> deletePin();
};

// The lock-out counters: wrong entries since the last success, locks since the last correct
// entry, and the end of the current lock in microseconds since the epoch.
struct ParentalLockRecord {
    int failures = 0;
    int locks = 0;
    std::optional<qint64> lockedUntilMicros;
    bool operator==(const ParentalLockRecord &) const = default;
};

// {"failures", "locks", "until": milliseconds or null}; all zero when absent or unreadable.
ParentalLockRecord readParentalLock();
// Removes the entry when everything is zero; returns whether the change reached storage.
bool saveParentalLock(const ParentalLockRecord &record);

} // namespace telvora
