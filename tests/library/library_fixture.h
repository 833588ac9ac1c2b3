/*
 * Gives each test its own stores and a clock it moves by hand, so that results do not depend on
 * real time or on earlier tests. Set-up goes from the stores to the registry caches to the clock,
 * and tear-down undoes it in the opposite order.
 */
#pragma once
// Fresh stores, a manual clock and helpers to choose the active playlists.

#include "base/clock.h"
#include "sources/playlist_registry.h"
#include "support/stores.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace telvora::test {

inline constexpr qint64 kDayMicros = 86'400'000'000;

class LibraryTest : public StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        PlaylistRegistry::resetCachesForTests();
        setAppClock(&clock);
    }
    void TearDown() override
    {
        // The clock is a member of this fixture, so the application must let go of the pointer
        // before the fixture is destroyed.
        setAppClock(nullptr);
        PlaylistRegistry::resetCachesForTests();
        StoresTest::TearDown();
    }

    // Saves these playlists and makes all of them active.
    void activate(const QStringList &ids)
    {
        QList<Playlist> playlists;
        for (const QString &id : ids)
            playlists.append(Playlist{id, QStringLiteral("Playlist ") + id, PlaylistSourceType::xtream, std::nullopt, 0,
                                      std::nullopt});
        PlaylistRegistry::savePlaylists(playlists);
        PlaylistRegistry::saveActiveIds(ids);
    }

    QJsonObject storedObject(const QString &key) const
    {
        // A missing key or a text that is not a JSON object gives an empty object.
        return QJsonDocument::fromJson(prefs.getString(key).value_or(QString()).toUtf8()).object();
    }

    ManualClock clock;
};

} // namespace telvora::test
