#pragma once
// The parental-control state: whether a code is set, and a revision raised by every change of
// the controlled categories and by every removal of the code (screens rebuild on it). The
// holder checks entered codes with a lock-out: the fifth wrong entry in a row locks the code for
// 30 s, and each further lock doubles, up to 15 minutes. UI thread only.

#include "catalogue/kinds.h"
#include "library/parental_code_store.h"
#include "base/state_holder.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <variant>

namespace telvora {

struct ParentalState {
    bool pinSet = false;
    int revision = 0;
    bool operator==(const ParentalState &) const = default;
};

inline constexpr int kPinAttempts = 5;
inline constexpr qint64 kFirstLockMicros = 30'000'000;
inline constexpr qint64 kLongestLockMicros = 900'000'000;
inline constexpr int kLockDoublingLimit = 10;

struct PinAccepted {
    bool operator==(const PinAccepted &) const = default;
};
struct PinRejected {
    int attemptsLeft = 0;
    bool operator==(const PinRejected &) const = default;
};
struct PinLocked {
    qint64 remainingMicros = 0;
    bool operator==(const PinLocked &) const = default;
};
using PinCheckResult = std::variant<PinAccepted, PinRejected, PinLocked>;

// The length of the lock imposed after `locksBefore` earlier locks.
qint64 parentalLockMicros(int locksBefore);

// What the parental holder needs of a holder whose lists it splits (channels, films, series).
class ControlledCategoriesUser {
public:
    virtual ~ControlledCategoriesUser() = default;
    // Publishes a copy of the holder's state whose controlled set is read again from the store
    // (channels: controlledChannelCategories of the state's playlist key; films and series:
    // controlledFilmCategories / controlledSeriesCategories).
    virtual void refreshControlledCategories() = 0;
};

// The channels holder also names the playlist key under which every kind's set is changed.
class ChannelsControlledCategoriesUser : public ControlledCategoriesUser {
public:
    // The current playlist key of ChannelsState; none without one.
    virtual std::optional<QString> currentPlaylistKey() const = 0;
};

class ParentalHolder : public StateHolder<ParentalState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root state")
    Q_PROPERTY(bool pinSet READ pinSet NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    // The holders are not owned and may be null until they exist; they must outlive this one.
    ParentalHolder(ChannelsControlledCategoriesUser *channels, ControlledCategoriesUser *films,
                   ControlledCategoriesUser *series, ParentalCodeStore codeStore = {}, QObject *parent = nullptr);

    bool pinSet() const { return state().pinSet; }
    int revision() const { return state().revision; }
    const ParentalLockRecord &lockRecord() const { return m_lock; }

    void setHolders(ChannelsControlledCategoriesUser *channels, ControlledCategoriesUser *films,
                    ControlledCategoriesUser *series);

    // Checks a code against the stored one; counts wrong entries and locks.
    PinCheckResult checkPin(const QString &code);
    // Stores the code and clears the lock-out; true only when the keyring took the code (a
    // code that would be lost at the next start is not set).
    QCoro::Task<bool> setPin(QString code);
    // Deletes the code and every controlled category; the lock-out counters stay. False, with
    // nothing changed, when the keyring refused the removal (the code would be back at the
    // next start).
    QCoro::Task<bool> removeCode();
    // Adds or removes a category of a kind under the channels' playlist key; nothing without a
    // key or when the set stays the same. Returns whether it changed.
    bool setControlled(CatalogueKind kind, const QString &category, bool add);
    // Lets the three holders read their controlled sets again.
    void refreshHolders();

private:
    ChannelsControlledCategoriesUser *m_channels;
    ControlledCategoriesUser *m_films;
    ControlledCategoriesUser *m_series;
    ParentalCodeStore m_codeStore;
    ParentalLockRecord m_lock;
};

} // namespace telvora
