/*
 * Runs sourcePlaylistBadgeText over a table of active playlist ids and channel sources against one
 * stored list, and compares the optional text it returns.
 */
#include "sources/source_badge.h"

#include <gtest/gtest.h>

using namespace telvora;

TEST(SourcePlaylistBadge, OnlyWithTwoActivePlaylistsAndAStoredSource)
{
    // The id b is stored twice, and the "two active" case expects "Sports pack", so the lookup has
    // to settle on the first match in list order.
    const QList<Playlist> stored = {{QStringLiteral("a"), QStringLiteral("Home")},
                                    {QStringLiteral("b"), QStringLiteral("Sports pack")},
                                    {QStringLiteral("b"), QStringLiteral("duplicate id, never shown")}};
    struct Case {
        const char *name;
        QStringList active;
        std::optional<QString> source;
        std::optional<QString> expected;
    };
    // In the first case the source is both active and stored, so only the count of active
    // playlists can withhold the badge.
    const Case cases[] = {
        {"one active playlist", {QStringLiteral("a")}, QStringLiteral("a"), std::nullopt},
        {"two active", {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b"), QStringLiteral("Sports pack")},
        {"source no longer stored", {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("gone"), std::nullopt},
        {"channel without source", {QStringLiteral("a"), QStringLiteral("b")}, std::nullopt, std::nullopt},
        // The source need not be among the active ones, only stored.
        {"stored but inactive source", {QStringLiteral("b"), QStringLiteral("c")}, QStringLiteral("a"), QStringLiteral("Home")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sourcePlaylistBadgeText(c.active, stored, c.source), c.expected) << c.name;
}
