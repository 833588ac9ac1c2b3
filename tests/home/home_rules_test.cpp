/*
 * Checks the rules behind the home screens without opening a window: layout by width, labels,
 * initials, counted texts, expiry lines, and what the home frame does to the navigator's stack.
 * The text and layout tests are tables run in a loop, with SCOPED_TRACE naming the row that
 * failed, and the texts are checked in English and French side by side. The navigation tests build
 * the frame's state by hand, as the view would, and keep it alive for as long as it should act on
 * its route.
 */
#include "home/home_shell_state.h"
#include "home/home_texts.h"
#include "shell/localization.h"
#include "shell/navigation/app_routes.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace telvora;

namespace {

// Taken straight from the lookup, so these tests need no App installed and can hold two languages
// at once.
const AppLocalizations &en()
{
    return lookupAppLocalizations(QStringLiteral("en"));
}
const AppLocalizations &fr()
{
    return lookupAppLocalizations(QStringLiteral("fr"));
}

// The thresholds belong to the wider layout: 599.9 is compact and 600 is medium, 1199.9 is medium
// and 1200 is expanded. Television changes just the expanded result, which becomes medium.
TEST(HomeLayout, WidthGivesBarRailOrSidePanelAndTelevisionNeverTheSidePanel)
{
    struct Case {
        double width;
        ScreenSize size;
        ScreenSize onTv;
    };
    // NaN compares false with every number, so the rule must be written in a way that lets it end
    // at compact.
    const Case cases[] = {
        {599.9, ScreenSize::compact, ScreenSize::compact},
        {600, ScreenSize::medium, ScreenSize::medium},
        {1199.9, ScreenSize::medium, ScreenSize::medium},
        {1200, ScreenSize::expanded, ScreenSize::medium},
        {1300, ScreenSize::expanded, ScreenSize::medium},
        {std::numeric_limits<double>::quiet_NaN(), ScreenSize::compact, ScreenSize::compact},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(screenSizeOf(c.width), c.size);
        EXPECT_EQ(homeLayoutFor(c.width, false), c.size);
        EXPECT_EQ(homeLayoutFor(c.width, true), c.onTv);
    }
}

TEST(HomeTexts, DestinationLabelsInBothLanguagesWithTheOneShortForm)
{
    struct Case {
        int index;
        bool shortForm;
        const char *english;
        const char *french;
    };
    // The indexes -1 and 9 lie outside 0 to 5 and fall back to Preferences instead of failing.
    // Index 4 appears twice because its label has a long and a short form.
    const Case cases[] = {
        {0, false, "Live", "Direct"},
        {1, true, "Search", "Recherche"},
        {2, false, "Movies", "Films"},
        {3, true, "Series", "Séries"},
        {4, false, "Controlled content", "Contenu contrôlé"},
        {4, true, "Controlled", "Contrôlé"},
        {5, true, "Preferences", "Préférences"},
        {-1, false, "Preferences", "Préférences"},
        {9, true, "Preferences", "Préférences"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(homeDestinationLabel(en(), c.index, c.shortForm), QString::fromUtf8(c.english));
        EXPECT_EQ(homeDestinationLabel(fr(), c.index, c.shortForm), QString::fromUtf8(c.french));
    }
}

// Words are split at spaces and tabs, and runs of them count once. The initials join the first and
// the last word, so "anne marie bell" gives AB with the middle word left out, while the avatar
// takes the first letter alone. A name with no words gives "?".
TEST(HomeTexts, InitialsTakeTheFirstLetterOfTheTrimmedWords)
{
    struct Case {
        const char *name;
        const char *initials;
        const char *avatar;
    };
    const Case cases[] = {
        {"", "?", "?"},
        {"   ", "?", "?"},
        {" Ann", "A", "A"},
        {"zoé", "Z", "Z"},
        {"ann bell", "AB", "A"},
        {"  anne  marie\tbell ", "AB", "A"},
        {"élodie durand", "ÉD", "É"},
        // A letter outside the basic plane is one code point, never half of one.
        {"\xF0\x9D\x92\x9C" "lice", "\xF0\x9D\x92\x9C", "\xF0\x9D\x92\x9C"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(userInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials));
        EXPECT_EQ(avatarInitial(QString::fromUtf8(c.name)), QString::fromUtf8(c.avatar));
    }
}

TEST(PlaylistCardTexts, SourceLineCountsInEachLanguage)
{
    struct Case {
        PlaylistSourceType type;
        qint64 count;
        const char *english;
        const char *french;
    };
    // Zero is the case that separates the languages: English says "0 channels" and French "0
    // chaîne". The count is written without a thousands separator, as 1500 shows.
    const Case cases[] = {
        {PlaylistSourceType::m3u, 0, "M3U · 0 channels", "M3U · 0 chaîne"},
        {PlaylistSourceType::xtream, 1, "Xtream · 1 channel", "Xtream · 1 chaîne"},
        {PlaylistSourceType::xtream, 2, "Xtream · 2 channels", "Xtream · 2 chaînes"},
        {PlaylistSourceType::m3u, 1500, "M3U · 1500 channels", "M3U · 1500 chaînes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        const Playlist playlist{QStringLiteral("1"), QStringLiteral("P"), c.type, std::nullopt, c.count, std::nullopt};
        EXPECT_EQ(playlistSourceLine(en(), playlist), QString::fromUtf8(c.english));
        EXPECT_EQ(playlistSourceLine(fr(), playlist), QString::fromUtf8(c.french));
    }
}

TEST(PlaylistCardTexts, ExpiryLineByTheLocalDateAndTheCurrentTime)
{
    // playlistExpiryLine is given no time zone, so the expected dates hold only when the process
    // runs in Paris time. Asserting it first makes a wrong environment fail here and not as a
    // puzzling date below.
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Paris"));
    const QTimeZone paris("Europe/Paris");
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), paris);
    // The function takes microseconds, while QDateTime counts in milliseconds.
    const qint64 nowMicros = now.toMSecsSinceEpoch() * 1000;
    struct Case {
        const char *name;
        std::optional<AccountExpiry> expiry;
        std::optional<ExpiryLine> english;
        std::optional<ExpiryLine> french;
    };
    const auto at = [](const QDateTime &time) { return std::optional<AccountExpiry>(AccountExpiry{time}); };
    // A missing expiry gives no line at all, while an AccountExpiry without a time means the
    // account never expires. The flag in ExpiryLine is true once the time has been reached, so an
    // expiry equal to now already counts. In the UTC case, 23:30 on 10 March is 00:30 on 11 March
    // in Paris, and the line must show the 11th.
    const Case cases[] = {
        {"no expiry", std::nullopt, std::nullopt, std::nullopt},
        {"never expires", AccountExpiry{}, ExpiryLine{"Never expires", false}, ExpiryLine{"Sans expiration", false}},
        {"expired yesterday", at(now.addDays(-1)), ExpiryLine{"Expired on Mar 9, 2026", true},
         ExpiryLine{QString::fromUtf8("Expirée depuis le 9 mars 2026"), true}},
        {"expiring now counts as expired", at(now), ExpiryLine{"Expired on Mar 10, 2026", true},
         ExpiryLine{QString::fromUtf8("Expirée depuis le 10 mars 2026"), true}},
        {"one second ahead", at(now.addSecs(1)), ExpiryLine{"Expires on Mar 10, 2026", false},
         ExpiryLine{"Expire le 10 mars 2026", false}},
        {"the local date, not the UTC one", at(QDateTime(QDate(2026, 3, 10), QTime(23, 30), QTimeZone::utc())),
         ExpiryLine{"Expires on Mar 11, 2026", false}, ExpiryLine{"Expire le 11 mars 2026", false}},
        {"abbreviated month", at(QDateTime(QDate(2027, 1, 5), QTime(9, 0), paris)),
         ExpiryLine{"Expires on Jan 5, 2027", false}, ExpiryLine{"Expire le 5 janv. 2027", false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Playlist playlist{QStringLiteral("1"), QStringLiteral("P"), PlaylistSourceType::xtream, std::nullopt, 3,
                                c.expiry};
        EXPECT_EQ(playlistExpiryLine(en(), playlist, nowMicros), c.english);
        EXPECT_EQ(playlistExpiryLine(fr(), playlist, nowMicros), c.french);
    }
}

TEST(ImportTexts, ImportButtonAndDetectedCount)
{
    struct Case {
        std::optional<qint64> tested;
        const char *button;
        const char *bouton;
    };
    // An empty value means no link has been tested, so the button carries no number; a tested 0 is
    // a result and is shown.
    const Case buttons[] = {
        {std::nullopt, "Import", "Importer"},
        // French puts 0 in the singular elsewhere; this button keeps the plural.
        {0, "Import 0 channels", "Importer 0 chaînes"},
        {1, "Import 1 channel", "Importer 1 chaîne"},
        {42, "Import 42 channels", "Importer 42 chaînes"},
    };
    for (const Case &c : buttons) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(importButtonText(en(), c.tested), QString::fromUtf8(c.button));
        EXPECT_EQ(importButtonText(fr(), c.tested), QString::fromUtf8(c.bouton));
    }
    struct Detected {
        qint64 count;
        const char *english;
        const char *french;
    };
    // Zero has its own wording in both languages here, unlike the button above, which prints the
    // 0.
    const Detected detected[] = {
        {0, "No channels detected", "Aucune chaîne détectée"},
        {1, "1 channel detected", "1 chaîne détectée"},
        {7, "7 channels detected", "7 chaînes détectées"},
    };
    for (const Detected &c : detected) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(detectedChannelsText(en(), c.count), QString::fromUtf8(c.english));
        EXPECT_EQ(detectedChannelsText(fr(), c.count), QString::fromUtf8(c.french));
    }
}

// ---- Navigation

class HomeNavigation : public ::testing::Test {
protected:
    // Declared before the navigator, which is built from it. Both share the table, and the tests
    // also resolve routes through it directly.
    std::shared_ptr<AppRouteTable> table = std::make_shared<AppRouteTable>();
    Navigator navigator{table};

    // The frame of the top route, as the view makes it with the route's destination.
    std::unique_ptr<HomeShellState> frameTop()
    {
        // The caller must hold on to the result. While it lives it can take over Back on its
        // route, and destroying it lifts that.
        auto state = std::make_unique<HomeShellState>();
        state->setNavigator(&navigator);
        state->setRoute(navigator.top());
        state->setHomeIndex(navigator.top()->homeIndex());
        return state;
    }
};

TEST_F(HomeNavigation, HomeRoutesCarryTheFrameAndTheirDestination)
{
    const QUrl frame(QStringLiteral("qrc:/frame.qml"));
    table->setHomeFrame(frame, {{QStringLiteral("x"), 1}});
    // A route's place in homeTabRoutes() is its destination index, so reordering that list would
    // renumber the destinations.
    for (int i = 0; i < homeTabRoutes().size(); ++i) {
        const RouteSpec spec = table->resolve(homeTabRoutes().at(i), {});
        EXPECT_EQ(spec.homeIndex, i);
        EXPECT_EQ(spec.frame, frame);
        EXPECT_EQ(spec.frameProperties.value(QStringLiteral("x")), 1);
    }
    // A page that is not a destination gets index -1 and no frame, even though the table has a
    // home frame set.
    const RouteSpec named = table->resolve(routes::addPlaylist, {});
    EXPECT_EQ(named.homeIndex, -1);
    EXPECT_TRUE(named.frame.isEmpty());
}

TEST_F(HomeNavigation, SelectingTheCurrentDestinationKeepsTheStack)
{
    navigator.start(routes::films);
    Route *before = navigator.top();
    auto frame = frameTop();
    frame->switchTab(2);
    EXPECT_EQ(navigator.routeNames(), QStringList{routes::films});
    // The names alone would also match a new route to the same page; the pointer shows that the
    // route itself was kept.
    EXPECT_EQ(navigator.top(), before);
}

// The switch is asked of the Movies frame while another page lies on top of it. The whole stack is
// replaced, the pushed page included, so one route remains.
TEST_F(HomeNavigation, PreferencesFromAPushedPageLeavesItAloneAndBackReachesLive)
{
    navigator.start(routes::films);
    auto films = frameTop();
    navigator.pushNamedRoute(routes::categoryOrder); // a page pushed over Movies
    films->switchTab(5);
    EXPECT_EQ(navigator.routeNames(), QStringList{routes::settings});

    // Back goes to Live only while a frame is attached to the route, so this state must stay alive
    // although it is not used again by name.
    auto settings = frameTop();
    // The answer is false because nothing was popped: the frame held the pop back and put Live in
    // place of Preferences.
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_EQ(navigator.routeNames(), QStringList{routes::categories});
}

// Movies has a frame here too, but Live lies below it, so Back is an ordinary pop and answers
// true.
TEST_F(HomeNavigation, BackOnADestinationThatIsNotTheFirstRoutePopsNormally)
{
    navigator.start(routes::categories);
    navigator.pushNamedRoute(routes::films);
    auto films = frameTop();
    EXPECT_TRUE(navigator.maybePop());
    EXPECT_EQ(navigator.routeNames(), QStringList{routes::categories});
}

TEST_F(HomeNavigation, LiveAddsNoBackStepAndAGoneFrameLeavesNone)
{
    navigator.start(routes::categories);
    auto live = frameTop();
    EXPECT_FALSE(navigator.top()->blocksPop());

    navigator.replaceAllWith(routes::series);
    auto series = frameTop();
    EXPECT_TRUE(navigator.top()->blocksPop());
    // With its frame gone nothing could turn Back into a move to Live, so the route must not stay
    // blocked.
    series.reset();
    EXPECT_FALSE(navigator.top()->blocksPop());
}

} // namespace
