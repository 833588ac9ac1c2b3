/*
 * Checks and changes the parental code through the secure store's cache, and keeps the lock-out
 * counters as one JSON text. savePin and deletePin change the cache before they wait for the
 * keyring, so verifyPin and hasPin, which read only the cache, see the change at once; when the
 * keyring refuses it, restorePinEntry puts the old entry back. The lock record is read and written
 * whole, and a text that does not parse counts as no record.
 */
#include "library/parental_code_store.h"

#include "base/clock.h"
#include "base/json.h"
#include "base/preferences.h"
#include "base/secure_store.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QRandomGenerator>

#include <array>
#include <limits>

namespace telvora {

namespace {

// Milliseconds a stored "until" may name: the range of dates a clock can show.
constexpr qint64 kUntilLimitMillis = 8'640'000'000'000'000;

// Accepts zero up to the largest int; -1, 2.5 or a text gives none.
std::optional<int> smallCount(const QJsonValue &value)
{
    const std::optional<qint64> n = jsonInteger(value, std::numeric_limits<int>::max());
    if (!n || *n < 0)
        return std::nullopt;
    return int(*n);
}

// A change the keyring refused: the entry goes back to what the keyring kept, in the cache and
// in the store's own copy, so that neither this run nor a later write of another key shows or
// stores the refused change.
QCoro::Task<void> restorePinEntry(std::optional<QString> kept)
{
    if (kept) {
        secureStoreCache().set(kParentalPinKey, *kept);
        auto writing = secureStoreWrite(kParentalPinKey, *kept);
        co_await writing;
    } else {
        secureStoreCache().remove(kParentalPinKey);
        auto deleting = secureStoreDelete(kParentalPinKey);
        co_await deleting;
    }
}

} // namespace

bool constantTimeEquals(const QString &a, const QString &b)
{
    // Differences are gathered with OR and no early exit: lengths 64 and 63 give 127, 'a' against
    // 'c' adds 2, and later equal characters cannot clear those bits.
    uint diff = uint(a.size() ^ b.size());
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= uint(a.at(i).unicode() ^ b.at(i).unicode());
    return diff == 0;
}

QString ParentalCodeStore::newSalt()
{
    // Four 32-bit words make 16 bytes, hence 32 hex characters; none is a colon, which the split
    // in verifyPin depends on.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(bytes.toHex());
}

// verifyPin repeats this with the stored salt, so a change to the format or the hash leaves codes
// already stored unmatched.
QString ParentalCodeStore::pinDigest(const QString &salt, const QString &code)
{
    const QByteArray input = (salt + QLatin1Char(':') + code).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

QCoro::Task<bool> ParentalCodeStore::savePin(QString code)
{
    // Has to be read before the cache is overwritten, being what a refused write goes back to.
    const std::optional<QString> previous = secureStoreCache().get(kParentalPinKey);
    const QString salt = newSalt();
    secureStoreCache().set(kParentalPinKey, salt + QLatin1Char(':') + pinDigest(salt, code));
    auto writing = secureStoreWrite(kParentalPinKey, secureStoreCache().get(kParentalPinKey).value());
    const bool written = co_await writing;
    if (!written) {
        auto restoring = restorePinEntry(previous);
        co_await restoring;
    }
    co_return written;
}

bool ParentalCodeStore::verifyPin(const QString &code) const
{
    const std::optional<QString> entry = secureStoreCache().get(kParentalPinKey);
    if (!entry)
        return false;
    const QStringList parts = entry->split(QLatin1Char(':'));
    // A damaged entry such as "a:b:c" splits into three parts and matches no code.
    if (parts.size() != 2)
        return false;
    return constantTimeEquals(pinDigest(parts[0], code), parts[1]);
}

// Looks at presence only, so an entry that verifyPin finds damaged still counts.
bool ParentalCodeStore::hasPin() const
{
    return secureStoreCache().contains(kParentalPinKey);
}

QCoro::Task<bool> ParentalCodeStore::deletePin()
{
    const std::optional<QString> previous = secureStoreCache().get(kParentalPinKey);
    secureStoreCache().remove(kParentalPinKey);
    auto deleting = secureStoreDelete(kParentalPinKey);
    const bool removed = co_await deleting;
    if (!removed) {
        auto restoring = restorePinEntry(previous);
        co_await restoring;
    }
    co_return removed;
}

ParentalLockRecord readParentalLock()
{
    const std::optional<QString> text = preferences().getString(kParentalLockKey);
    if (!text)
        return {};
    const std::optional<QJsonObject> parsed = jsonObjectFromText(*text);
    if (!parsed)
        return {};
    const QJsonObject &o = *parsed;
    const std::optional<int> failures = smallCount(o.value(QStringLiteral("failures")));
    const std::optional<int> locks = smallCount(o.value(QStringLiteral("locks")));
    // One unusable count discards the whole record, the good count included.
    if (!failures || !locks)
        return {};
    ParentalLockRecord record{*failures, *locks, std::nullopt};
    const QJsonValue until = o.value(QStringLiteral("until"));
    if (until.isNull() || until.isUndefined())
        return record;
    const std::optional<qint64> millis = jsonInteger(until, kUntilLimitMillis);
    if (!millis)
        return {};
    // Cannot overflow: the limit of 8.64e15 times 1000 is 8.64e18, below the 9.22e18 a qint64
    // holds.
    record.lockedUntilMicros = *millis * 1000;
    return record;
}

bool saveParentalLock(const ParentalLockRecord &record)
{
    if (record.failures == 0 && record.locks == 0 && !record.lockedUntilMicros)
        return preferences().remove(kParentalLockKey);
    QJsonObject o{{QStringLiteral("failures"), record.failures}, {QStringLiteral("locks"), record.locks}};
    // Rounded down to whole milliseconds: 1500999 microseconds are stored as 1500 and read back as
    // 1500000.
    o.insert(QStringLiteral("until"), record.lockedUntilMicros
                                          ? QJsonValue(floorMicrosToMillis(*record.lockedUntilMicros))
                                          : QJsonValue(QJsonValue::Null));
    return preferences().setString(kParentalLockKey, compactJsonText(o));
}

} // namespace telvora
