/*
 * Tests the parental code from its stored form up to the messages shown for a wrong entry.
 * ParentalHolder sets and checks the code; the salted digest goes to the secure store under
 * kParentalPinKey, while the count of failures and locks goes to the preferences under
 * kParentalLockKey. The two are kept apart, so some tests follow one while the other changes.
 * Locks are measured on the fixture's manual clock, so they run out when a test advances it.
 */
#include "library/parental_code_store.h"
#include "library/parental_flows.h"
#include "library/parental_holder.h"
#include "library_fixture.h"
#include "parental_fakes.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::runTask;

namespace {

const QString kCode = QStringLiteral("1234");
const QString kWrong = QStringLiteral("0000");

class ParentalCodeTest : public telvora::test::LibraryTest {
protected:
    // A failed ASSERT leaves just this helper, not the calling test, which carries on with the
    // failure recorded.
    void setCode(ParentalHolder &holder, const QString &code = kCode) { ASSERT_TRUE(runTask(holder.setPin(code))); }

    // Returns the English message, or an empty text when the code is accepted. Each call is a real
    // attempt and can change the counters, so the order of calls matters.
    QString check(ParentalHolder &holder, const QString &code)
    {
        return pinCheckMessage(lookupAppLocalizations(QStringLiteral("en")), holder.checkPin(code)).value_or(QString());
    }

    // The holders made in the tests get pointers to these lists. As members of the fixture they
    // outlive those local holders.
    test::FakeListHolder channels;
    test::FakeListHolder films;
    test::FakeListHolder series;
};

} // namespace

// The salt goes into the hash as its hexadecimal text followed by a colon and the code, not as
// decoded bytes. A change to this form would make codes already stored fail to verify.
TEST(ParentalCodeStore, DigestMatchesAKnownVector)
{
    // printf '00112233445566778899aabbccddeeff:1234' | sha256sum
    EXPECT_EQ(ParentalCodeStore::pinDigest(QStringLiteral("00112233445566778899aabbccddeeff"), kCode),
              QStringLiteral("8ea092a8015b7f4e96d99819caed8bb5ddcd0f636cf2d11aff9a5a3c51cc2ff8"));
}

TEST(ParentalCodeStore, SaltsAreFreshLowercaseHex)
{
    const QString a = ParentalCodeStore::newSalt();
    const QString b = ParentalCodeStore::newSalt();
    // 32 hexadecimal digits stand for 16 bytes.
    EXPECT_EQ(a.size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

// The third pair shares its whole first part, so a comparison that stopped at the shorter text
// would wrongly accept it.
TEST(ParentalCodeStore, ConstantTimeCompareNeedsSameLengthAndUnits)
{
    EXPECT_TRUE(constantTimeEquals(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(constantTimeEquals(QStringLiteral("abc"), QStringLiteral("abd")));
    EXPECT_FALSE(constantTimeEquals(QStringLiteral("abc"), QStringLiteral("abcd")));
    EXPECT_FALSE(constantTimeEquals(QStringLiteral(""), QStringLiteral("a")));
}

TEST_F(ParentalCodeTest, VerifyReadsTheStoredEntry)
{
    const QString salt = QStringLiteral("00112233445566778899aabbccddeeff");
    const QString digest = QStringLiteral("8ea092a8015b7f4e96d99819caed8bb5ddcd0f636cf2d11aff9a5a3c51cc2ff8");
    QString lastChanged = digest;
    // The digest ends in 8, so this gives a well-formed digest that differs in its last character
    // alone.
    lastChanged.back() = QLatin1Char('9');
    // An entry has exactly two parts, salt and digest. A third part, a digest without a salt and a
    // missing entry must each be refused, even where the right digest is present.
    const struct {
        std::optional<QString> entry;
        bool matches;
    } cases[] = {
        {salt + QLatin1Char(':') + digest, true},
        {salt + QLatin1Char(':') + lastChanged, false},
        {salt + QLatin1Char(':') + digest + QStringLiteral(":x"), false},
        {digest, false},
        {std::nullopt, false},
    };
    // One store object serves all the cases while the entry changes beneath it, so verifyPin has
    // to read the entry at each call.
    ParentalCodeStore store;
    for (const auto &c : cases) {
        if (c.entry)
            secureStoreCache().set(kParentalPinKey, *c.entry);
        else
            secureStoreCache().remove(kParentalPinKey);
        EXPECT_EQ(store.verifyPin(kCode), c.matches) << c.entry.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST_F(ParentalCodeTest, SavedCodeReachesTheKeyringSalted)
{
    ParentalHolder holder(&channels, &films, &series);
    EXPECT_FALSE(holder.pinSet());
    setCode(holder);
    EXPECT_TRUE(holder.pinSet());
    const QString entry = secureStoreCache().get(kParentalPinKey).value();
    const QStringList parts = entry.split(QLatin1Char(':'));
    ASSERT_EQ(parts.size(), 2);
    // The salt is new for each code, so the expected digest is worked out from the salt that was
    // stored.
    EXPECT_EQ(parts[1], ParentalCodeStore::pinDigest(parts[0], kCode));
    // The entry must have reached the keyring's blob too, not just the memory cache.
    EXPECT_EQ(decodeSecureBlob(*keyring->blob).value(kParentalPinKey), entry);
    // A second holder sees the code as set, so that state comes from the store and not from the
    // holder that saved it.
    EXPECT_TRUE(ParentalHolder(&channels, &films, &series).pinSet());
}

TEST_F(ParentalCodeTest, CheckSequenceCountsLocksAndResets)
{
    ParentalHolder holder(&channels, &films, &series);
    setCode(holder);
    const QString left4 = QStringLiteral("Wrong code. 4 attempts left.");
    const QString left3 = QStringLiteral("Wrong code. 3 attempts left.");
    const QString left2 = QStringLiteral("Wrong code. 2 attempts left.");
    const QString left1 = QStringLiteral("Wrong code. 1 attempt left.");
    auto locked = [](int s) { return QStringLiteral("Too many attempts. Try again in %1 s.").arg(s); };
    const qint64 hour = 3'600'000'000;
    // Each step moves the clock and then makes one attempt, and it builds on the steps before it.
    // The fifth failure in a row starts a lock, and attempts during a lock are not counted. Near
    // the end the clock goes back an hour with 30 s to run: 3630 s would remain, which is cut to
    // 900. After 899 s more the answer is 1 s, so the shortened end was kept and not worked out
    // again from the old one.
    const struct {
        qint64 advanceMicros;
        QString code;
        QString answer; // empty: accepted
    } steps[] = {
        {0, kWrong, left4},
        {0, kWrong, left3},
        {0, kWrong, left2},
        {0, kWrong, left1},
        {0, kWrong, locked(30)},
        {1'000'000, kCode, locked(29)}, // the right code during a lock is refused
        {28'600'000, kWrong, locked(1)}, // 0.4 s left shows 1 s
        {400'000, kWrong, left4},        // the lock is over: counting starts again
        {0, kWrong, left3},
        {0, kWrong, left2},
        {0, kWrong, left1},
        {0, kWrong, locked(60)},         // the second lock doubles
        {60'000'000, kCode, QString()},  // a correct entry resets both counters
        {0, kWrong, left4},
        {0, kWrong, left3},
        {0, kWrong, left2},
        {0, kWrong, left1},
        {0, kWrong, locked(30)},
        {-hour, kCode, locked(900)},     // the clock was set back an hour
        {899'000'000, kCode, locked(1)},
        {1'000'000, kCode, QString()},
    };
    int i = 0;
    for (const auto &s : steps) {
        // The clock moves before the attempt, so the advance in a row is the time since the
        // previous row's attempt.
        clock.advanceMicros(s.advanceMicros);
        EXPECT_EQ(check(holder, s.code), s.answer) << "step " << i;
        ++i;
    }
}

TEST_F(ParentalCodeTest, LockLengthsDoubleUpToFifteenMinutes)
{
    // The length is 30 s doubled once for each earlier lock, up to 900: four locks give 480, and
    // five would give 960 but are cut. With 40 locks the plain doubling in microseconds would no
    // longer fit in 64 bits, so the limit has to hold there as well.
    const std::pair<int, qint64> cases[] = {{0, 30}, {1, 60}, {2, 120}, {3, 240}, {4, 480}, {5, 900}, {10, 900}, {40, 900}};
    for (const auto &[locks, seconds] : cases)
        EXPECT_EQ(parentalLockMicros(locks), seconds * 1'000'000) << locks;
}

TEST_F(ParentalCodeTest, LockSurvivesANewHolder)
{
    {
        ParentalHolder holder(&channels, &films, &series);
        setCode(holder);
        for (int i = 0; i < 5; ++i)
            holder.checkPin(kWrong);
    }
    const QJsonObject stored = storedObject(kParentalLockKey);
    // The failures stay at five while the lock runs; the count starts again with the first wrong
    // entry after it.
    EXPECT_EQ(stored.value(QStringLiteral("failures")).toInt(), 5);
    EXPECT_EQ(stored.value(QStringLiteral("locks")).toInt(), 1);
    // The end is stored in whole milliseconds while the clock counts microseconds, hence the
    // rounding down.
    EXPECT_EQ(stored.value(QStringLiteral("until")).toInteger(), floorMicrosToMillis(clock.nowMicros() + 30'000'000));

    clock.advanceSeconds(10);
    ParentalHolder again(&channels, &films, &series);
    const PinCheckResult result = again.checkPin(kCode);
    ASSERT_TRUE(std::holds_alternative<PinLocked>(result));
    // Ten of the 30 seconds have passed, so 20 remain, and the right code is refused until then.
    EXPECT_EQ(std::get<PinLocked>(result).remainingMicros, 20'000'000);
}

TEST_F(ParentalCodeTest, UnreadableLockRecordsReadAsNoLock)
{
    // One field of the wrong type spoils the whole record: a number written as text, a fraction,
    // or an end that is not a number. The good fields beside it are not kept.
    const QString texts[] = {
        QStringLiteral("not json"),
        QStringLiteral("[1,2]"),
        QStringLiteral("{\"failures\":\"2\",\"locks\":0,\"until\":null}"),
        QStringLiteral("{\"failures\":2.5,\"locks\":0,\"until\":null}"),
        QStringLiteral("{\"failures\":2,\"locks\":0,\"until\":\"soon\"}"),
    };
    for (const QString &text : texts) {
        prefs.setString(kParentalLockKey, text);
        EXPECT_EQ(readParentalLock(), ParentalLockRecord{}) << text.toStdString();
    }
    // A null end is valid and means that failures and locks are counted but no lock is running.
    prefs.setString(kParentalLockKey, QStringLiteral("{\"failures\":2,\"locks\":1,\"until\":null}"));
    EXPECT_EQ(readParentalLock(), (ParentalLockRecord{2, 1, std::nullopt}));
}

TEST_F(ParentalCodeTest, RemovingTheCodeKeepsTheCountersAndSettingOneClearsThem)
{
    ParentalHolder holder(&channels, &films, &series);
    setCode(holder);
    holder.checkPin(kWrong);
    holder.checkPin(kWrong);
    runTask(holder.removeCode());
    EXPECT_FALSE(holder.pinSet());
    EXPECT_FALSE(secureStoreCache().contains(kParentalPinKey));
    // Removing the code leaves the two failures in place, in memory and in the preferences;
    // setting a new code is what clears them.
    EXPECT_EQ(holder.lockRecord().failures, 2);
    EXPECT_TRUE(prefs.containsKey(kParentalLockKey));

    setCode(holder, QStringLiteral("5678"));
    EXPECT_EQ(holder.lockRecord(), ParentalLockRecord{});
    EXPECT_FALSE(prefs.containsKey(kParentalLockKey));
}

TEST_F(ParentalCodeTest, ACodeTheKeyringRefusedIsNotSet)
{
    ParentalHolder holder(&channels, &films, &series);
    // The write to the keyring now fails, so setPin has to report false and leave nothing in the
    // cache, or the holder would claim a code that is not stored.
    keyring->writeStatus = SecureBackend::Status::failed;
    EXPECT_FALSE(runTask(holder.setPin(kCode)));
    EXPECT_FALSE(holder.pinSet());
    EXPECT_FALSE(secureStoreCache().contains(kParentalPinKey));

    // A change that fails keeps the code that is stored.
    keyring->writeStatus = SecureBackend::Status::ok;
    setCode(holder);
    keyring->writeStatus = SecureBackend::Status::failed;
    EXPECT_FALSE(runTask(holder.setPin(QStringLiteral("5678"))));
    EXPECT_TRUE(ParentalCodeStore().verifyPin(kCode));
    EXPECT_TRUE(holder.pinSet());

    // A later write of another key does not store the refused code either.
    keyring->writeStatus = SecureBackend::Status::ok;
    // Writing another key succeeds here. If the refused code had stayed pending in memory, this
    // write could carry it into the keyring.
    ASSERT_TRUE(runTask(secureStoreWrite(QStringLiteral("user"), QStringLiteral("{}"))));
    // Closing and loading again makes the checks below read what the keyring holds, not what was
    // left in memory.
    closeSecureStoreForTests();
    ASSERT_EQ(runTask(loadSecureStore(keyring)), SecureStoreLoad::loaded);
    EXPECT_TRUE(ParentalCodeStore().verifyPin(kCode));
    EXPECT_FALSE(ParentalCodeStore().verifyPin(QStringLiteral("5678")));
}

TEST(ParentalMessages, VerifyPadTextsInBothLanguages)
{
    const AppLocalizations &en = lookupAppLocalizations(QStringLiteral("en"));
    const AppLocalizations &fr = lookupAppLocalizations(QStringLiteral("fr"));
    // One attempt left needs the singular in both languages. A lock with a single microsecond to
    // go is rounded up to 1 s, so the message does not say 0 while the lock still holds.
    const struct {
        PinCheckResult result;
        QString english;
        QString french;
    } cases[] = {
        {PinRejected{1}, QStringLiteral("Wrong code. 1 attempt left."), QStringLiteral("Code incorrect. Il reste 1 essai.")},
        {PinRejected{3}, QStringLiteral("Wrong code. 3 attempts left."), QStringLiteral("Code incorrect. Il reste 3 essais.")},
        {PinLocked{900'000'000}, QStringLiteral("Too many attempts. Try again in 900 s."),
         QStringLiteral("Trop d'essais. Réessayez dans 900 s.")},
        {PinLocked{1}, QStringLiteral("Too many attempts. Try again in 1 s."),
         QStringLiteral("Trop d'essais. Réessayez dans 1 s.")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pinCheckMessage(en, c.result), c.english);
        EXPECT_EQ(pinCheckMessage(fr, c.result), c.french);
    }
    // An accepted code has no message, which is what check() above turns into an empty text.
    EXPECT_EQ(pinCheckMessage(en, PinAccepted{}), std::nullopt);
}
