/*
 * Checks entered codes under a lock-out and changes the controlled categories, telling screens
 * through the published ParentalState. The wrong entries, the number of locks and the end of the
 * current lock live in m_lock, which is saved with every counted entry. Category changes keep one
 * order: store the sets, refresh the list holders, then publish a higher revision, so a screen
 * rebuilding on it finds the new lists.
 */
#include "library/parental_holder.h"

#include "base/clock.h"
#include "library/controlled_categories.h"

namespace telvora {

qint64 parentalLockMicros(int locksBefore)
{
    // Bounding keeps the shift valid for negative or huge counts. The lengths run 30, 60, 120, 240
    // and 480 s; after five locks 960 s is cut to 900 s.
    const int n = qBound(0, locksBefore, kLockDoublingLimit);
    return qMin(kFirstLockMicros << n, kLongestLockMicros);
}

ParentalHolder::ParentalHolder(ChannelsControlledCategoriesUser *channels, ControlledCategoriesUser *films,
                               ControlledCategoriesUser *series, ParentalCodeStore codeStore, QObject *parent)
    : StateHolder(ParentalState{codeStore.hasPin(), 0}, parent), m_channels(channels), m_films(films),
      m_series(series), m_codeStore(codeStore), m_lock(readParentalLock())
{
}

void ParentalHolder::setHolders(ChannelsControlledCategoriesUser *channels, ControlledCategoriesUser *films,
                                ControlledCategoriesUser *series)
{
    m_channels = channels;
    m_films = films;
    m_series = series;
}

PinCheckResult ParentalHolder::checkPin(const QString &code)
{
    const qint64 now = appClock().nowMicros();
    if (m_lock.lockedUntilMicros) {
        // While locked, the entry is neither verified nor counted, so even the right code is
        // refused.
        const qint64 remaining = *m_lock.lockedUntilMicros - now;
        if (remaining > 0) {
            // A clock set back must not stretch the lock beyond the longest one.
            if (remaining > kLongestLockMicros) {
                m_lock.lockedUntilMicros = now + kLongestLockMicros;
                saveParentalLock(m_lock);
                return PinLocked{kLongestLockMicros};
            }
            return PinLocked{remaining};
        }
        // The user gets five fresh attempts, but the lock count stays, so the next lock is longer.
        m_lock.lockedUntilMicros.reset();
        m_lock.failures = 0;
    }
    if (m_codeStore.verifyPin(code)) {
        m_lock.failures = 0;
        m_lock.locks = 0;
        saveParentalLock(m_lock);
        return PinAccepted{};
    }
    ++m_lock.failures;
    if (m_lock.failures < kPinAttempts) {
        saveParentalLock(m_lock);
        return PinRejected{kPinAttempts - m_lock.failures};
    }
    // Read before the increment, so the first lock uses 0 and lasts 30 s.
    const qint64 lock = parentalLockMicros(m_lock.locks);
    ++m_lock.locks;
    m_lock.lockedUntilMicros = now + lock;
    saveParentalLock(m_lock);
    return PinLocked{lock};
}

QCoro::Task<bool> ParentalHolder::setPin(QString code)
{
    auto saving = m_codeStore.savePin(code);
    const bool saved = co_await saving;
    if (!saved)
        co_return false;
    // Reset only after a successful save; a failed one leaves a running lock in place.
    m_lock = ParentalLockRecord{};
    saveParentalLock(m_lock);
    publish(ParentalState{true, state().revision});
    co_return true;
}

QCoro::Task<bool> ParentalHolder::removeCode()
{
    auto deleting = m_codeStore.deletePin();
    const bool deleted = co_await deleting;
    if (!deleted)
        co_return false;
    // The sets go only once the code is deleted, so a refusal leaves both intact.
    removeAllControlledCategories();
    refreshHolders();
    publish(ParentalState{false, state().revision + 1});
    co_return true;
}

bool ParentalHolder::setControlled(CatalogueKind kind, const QString &category, bool add)
{
    const std::optional<QString> key = m_channels ? m_channels->currentPlaylistKey() : std::nullopt;
    if (!key)
        return false;
    const ControlledSetPtr current = controlledCategoriesOf(kind, *key);
    // Past this test the category's state differs from the wanted one, so toggled() makes exactly
    // the requested change.
    if (current->contains(category) == add)
        return false;
    saveControlledCategories(kind, *key, current->toggled(category));
    refreshHolders();
    publish(ParentalState{state().pinSet, state().revision + 1});
    return true;
}

void ParentalHolder::refreshHolders()
{
    if (m_channels)
        m_channels->refreshControlledCategories();
    if (m_films)
        m_films->refreshControlledCategories();
    if (m_series)
        m_series->refreshControlledCategories();
}

} // namespace telvora
