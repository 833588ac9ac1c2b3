/*
 * Exercises the store that keeps its entries as one encoded blob in a keyring, mostly against
 * backends held in memory and once against a real secret service. The store is state of the whole
 * process: loading attaches a backend and fills the cache, writes and deletes then replace the
 * blob, and closing detaches it so the next load starts afresh. Cases therefore close it between
 * loads, and inspect both the cache and the blob, since changing one does not stand for changing
 * the other. Tasks are run to their end by runTask.
 */
#include "base/secure_store.h"

#include "support/async.h"

#include <QCoreApplication>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

namespace telvora {
namespace {

using test::runTask;
using Status = SecureBackend::Status;
using Entries = QMap<QString, QString>;

class SecureStore : public ::testing::Test {
protected:
    // Without this the backend and cache of one test would still be attached when the next begins.
    void TearDown() override { closeSecureStoreForTests(); }
};

// Values are plain text to the store. The first happens to hold JSON, whose quotes must survive
// being encoded inside the blob.
const Entries kEntries{{QStringLiteral("user"), QStringLiteral("{\"name\":\"Ana\"}")},
                       {QStringLiteral("log_in_status"), QStringLiteral("signedIn")},
                       {QStringLiteral("parental_pin"), QStringLiteral("salt:digest")}};

TEST_F(SecureStore, LoadKeepsEntriesUnlessTheBlobIsDamaged)
{
    struct Case {
        const char *name;
        // No value means that the keyring holds no entry, which is different from an entry that
        // cannot be decoded.
        std::optional<QByteArray> blob;
        Status readStatus;
        SecureStoreLoad outcome;
        Entries cache;
        bool blobKept; // the keyring entry is as it was
        bool writable;
    };
    const QByteArray good = encodeSecureBlob(kEntries);
    // Two kinds of failure are kept apart. A blob that was read but cannot be decoded is removed
    // and the store becomes writable; a read that failed leaves the blob alone and the store
    // closed to writes, since good entries may still be in there.
    const Case cases[] = {
        {"entries", good, Status::ok, SecureStoreLoad::loaded, kEntries, true, true},
        {"no entry yet", std::nullopt, Status::ok, SecureStoreLoad::loaded, {}, true, true},
        {"not JSON", QByteArray("{\"user\":"), Status::ok, SecureStoreLoad::wiped, {}, false, true},
        {"not an object", QByteArray("[\"user\"]"), Status::ok, SecureStoreLoad::wiped, {}, false, true},
        {"a value that is no text", QByteArray("{\"parental_pin\":1234}"), Status::ok, SecureStoreLoad::wiped, {},
         false, true},
        {"locked and dismissed", good, Status::denied, SecureStoreLoad::unavailable, {}, true, false},
        {"no secret service", good, Status::unavailable, SecureStoreLoad::unavailable, {}, true, false},
        {"other failure", good, Status::failed, SecureStoreLoad::unavailable, {}, true, false},
    };
    for (const Case &c : cases) {
        // TearDown runs once, after the whole loop, so each round has to detach the previous
        // backend itself.
        closeSecureStoreForTests();
        auto backend = std::make_shared<MemorySecureBackend>();
        backend->blob = c.blob;
        backend->readStatus = c.readStatus;

        EXPECT_EQ(runTask(loadSecureStore(backend)), c.outcome) << c.name;
        EXPECT_EQ(secureStoreCache().entries(), c.cache) << c.name;
        EXPECT_EQ(secureStoreWritable(), c.writable) << c.name;
        if (c.blobKept)
            EXPECT_EQ(backend->blob, c.blob) << c.name;
        else
            EXPECT_FALSE(backend->blob.has_value()) << c.name;
        // Loading does not write, not even to put an empty blob in place of a damaged one.
        EXPECT_EQ(backend->writes, 0) << c.name;
        EXPECT_EQ(backend->removes, c.blobKept ? 0 : 1) << c.name;
    }
}

// An unreachable keyring at start means nothing is written for the rest of the run, and the
// writer is told.
TEST_F(SecureStore, UnavailableStoreWritesNothingAndSaysSo)
{
    auto backend = std::make_shared<MemorySecureBackend>();
    backend->blob = encodeSecureBlob(kEntries);
    backend->readStatus = Status::denied;
    runTask(loadSecureStore(backend));
    backend->readStatus = Status::ok; // unlocked later: still not touched in this run

    // The cache takes the new value by a call of its own, so the running program can go on with it
    // although the write below is refused.
    secureStoreCache().set(QStringLiteral("parental_pin"), QStringLiteral("new"));
    EXPECT_FALSE(runTask(secureStoreWrite(QStringLiteral("parental_pin"), QStringLiteral("new"))));
    EXPECT_FALSE(runTask(secureStoreDelete(QStringLiteral("user"))));
    runTask(resetSecureStore());
    EXPECT_EQ(backend->writes, 0);
    // The blob is compared byte for byte, so neither the delete nor the reset has reached the
    // keyring.
    EXPECT_EQ(backend->blob, encodeSecureBlob(kEntries));
    // The reset has left the cache alone too: the value set above is still there.
    EXPECT_EQ(secureStoreCache().get(QStringLiteral("parental_pin")), QStringLiteral("new"));
}

TEST_F(SecureStore, WritesBeforeLoadDoNothing)
{
    EXPECT_FALSE(runTask(secureStoreWrite(QStringLiteral("user"), QStringLiteral("x"))));
    EXPECT_FALSE(runTask(secureStoreDelete(QStringLiteral("user"))));
    // The reset returns nothing to check; the point is that it finishes with no backend attached.
    runTask(resetSecureStore());
}

TEST_F(SecureStore, WriteAndDeleteRewriteTheWholeBlob)
{
    auto backend = std::make_shared<MemorySecureBackend>();
    backend->blob = encodeSecureBlob({{QStringLiteral("user"), QStringLiteral("u")}});
    runTask(loadSecureStore(backend));

    // The test passes just the new key, and the blob must still contain "user" afterwards: a write
    // sends the full set of entries, not the one that changed.
    EXPECT_TRUE(runTask(secureStoreWrite(QStringLiteral("log_in_status"), QStringLiteral("signedIn"))));
    EXPECT_EQ(decodeSecureBlob(*backend->blob),
              (Entries{{QStringLiteral("user"), QStringLiteral("u")}, {QStringLiteral("log_in_status"), QStringLiteral("signedIn")}}));
    EXPECT_TRUE(runTask(secureStoreDelete(QStringLiteral("user"))));
    // This deletes the last entry, so the keyring entry is removed instead of being rewritten as
    // an empty map.
    EXPECT_TRUE(runTask(secureStoreDelete(QStringLiteral("log_in_status"))));
    EXPECT_FALSE(backend->blob.has_value()) << "an empty map leaves no entry behind";

    backend->writeStatus = Status::failed;
    EXPECT_FALSE(runTask(secureStoreWrite(QStringLiteral("parental_pin"), QStringLiteral("p"))))
        << "a refused write is reported";
}

// A keyring whose first write is slow: an unserialised second write would land first and be
// overwritten by the stale one.
class SlowFirstWrite final : public SecureBackend {
public:
    std::optional<QByteArray> blob;
    int inFlight = 0;
    int maxInFlight = 0;
    int writes = 0;

    // Reports no entry, so loading succeeds with an empty map and the writes are accepted.
    QCoro::Task<ReadResult> read() override { co_return ReadResult{Status::notFound, {}}; }
    // The data is taken by value, so it lives in the coroutine while the write is suspended.
    QCoro::Task<Status> write(QByteArray data) override
    {
        // Counted before the first suspension, so two overlapping writes would raise the maximum
        // to 2.
        maxInFlight = std::max(maxInFlight, ++inFlight);
        // The old count decides the delay: 0 gives 40 ms, and later writes get 0 ms. The count
        // goes up before the wait, so a second write overlapping the first would already be a fast
        // one.
        auto sleeping = QCoro::sleepFor(std::chrono::milliseconds(writes++ == 0 ? 40 : 0));
        co_await sleeping;
        // Stored after the wait, so the write that finishes last determines the content.
        blob = data;
        --inFlight;
        co_return Status::ok;
    }
    QCoro::Task<Status> remove() override { co_return Status::ok; }
};

TEST_F(SecureStore, LaterWritesNeverLoseToEarlierOnes)
{
    auto backend = std::make_shared<SlowFirstWrite>();
    runTask(loadSecureStore(backend));

    std::vector<bool> results;
    // These tasks start running when they are called, so the three writes are requested before the
    // first is awaited. Run side by side, "new" would land at once and "old" would replace it some
    // 40 ms later; queued, they land in the order of the calls.
    auto first = secureStoreWrite(QStringLiteral("user"), QStringLiteral("old"));
    auto second = secureStoreWrite(QStringLiteral("user"), QStringLiteral("new"));
    auto third = secureStoreWrite(QStringLiteral("log_in_status"), QStringLiteral("signedIn"));
    results.push_back(runTask(std::move(first)));
    results.push_back(runTask(std::move(second)));
    results.push_back(runTask(std::move(third)));

    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(backend->maxInFlight, 1);
    EXPECT_EQ(decodeSecureBlob(*backend->blob),
              (Entries{{QStringLiteral("user"), QStringLiteral("new")}, {QStringLiteral("log_in_status"), QStringLiteral("signedIn")}}));
}

// Against the session's real keyring (scripts/test starts dbus-run-session and an unlocked
// gnome-keyring-daemon for tests named Keyring...).
TEST(KeyringSecureStore, RoundTripThroughTheSecretService)
{
    // The process id keeps runs that share a keyring from seeing each other's entry.
    const QString service = QStringLiteral("TelvoraTests-%1").arg(QCoreApplication::applicationPid());
    // Each call gives a new backend for the same service name, so what a later load finds must
    // have come from the keyring itself.
    auto open = [&] { return std::make_shared<KeychainSecureBackend>(service); };

    closeSecureStoreForTests();
    ASSERT_EQ(runTask(loadSecureStore(open())), SecureStoreLoad::loaded);
    ASSERT_TRUE(secureStoreWritable());
    EXPECT_TRUE(secureStoreCache().entries().isEmpty());
    for (auto it = kEntries.constBegin(); it != kEntries.constEnd(); ++it) {
        secureStoreCache().set(it.key(), it.value());
        EXPECT_TRUE(runTask(secureStoreWrite(it.key(), it.value()))) << it.key().toStdString();
    }
    secureStoreCache().remove(QStringLiteral("user"));
    EXPECT_TRUE(runTask(secureStoreDelete(QStringLiteral("user"))));

    // A new run reads back what the last one wrote.
    closeSecureStoreForTests();
    ASSERT_EQ(runTask(loadSecureStore(open())), SecureStoreLoad::loaded);
    Entries expected = kEntries;
    expected.remove(QStringLiteral("user"));
    EXPECT_EQ(secureStoreCache().entries(), expected);

    // Shows that a reset empties the store, and also leaves the keyring without this run's entry.
    runTask(resetSecureStore());
    closeSecureStoreForTests();
    EXPECT_EQ(runTask(loadSecureStore(open())), SecureStoreLoad::loaded);
    EXPECT_TRUE(secureStoreCache().entries().isEmpty());
    // This test does not use the fixture above, so it has to close the store itself.
    closeSecureStoreForTests();
}

} // namespace
} // namespace telvora
