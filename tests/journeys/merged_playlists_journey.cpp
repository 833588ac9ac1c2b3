// Three playlists shown together: the stand-in panel, its M3U link and a small M3U that this
// test serves from a file the steps rewrite. Each card is refreshed twice (the small one grows by
// a channel each time), then, after a restart on the merged catalogue, one playlist is unticked
// and one deleted. After every change the live list, a category, the counts, a film and a search
// are checked; the restart also finds a film by search before any films screen was opened.

#include "journeys/journey_run.h"
#include "journeys/journey_steps.h"
#include "library/controlled_categories.h"
#include "support/http_test_server.h"
#include "telvora-demo/demo_catalogue.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace telvora::journeys;
using telvora::demo::DemoCatalogue;
using telvora::test::HttpAnswer;
using telvora::test::HttpRequestRecord;
using telvora::test::HttpTestServer;

namespace {

constexpr const char *kSmallLinkVariable = "TELVORA_JOURNEY_SMALL_M3U_LINK";
constexpr const char *kSmallFileVariable = "TELVORA_JOURNEY_SMALL_M3U_FILE";

const QString kPanelName = QStringLiteral("Stand-in panel");
const QString kLinkName = QStringLiteral("Stand-in M3U");
const QString kSmallName = QStringLiteral("Petit bouquet");
// The small playlist's one category; its channels are "Bouquet 1", "Bouquet 2", …
const QString kSmallCategory = QStringLiteral("Bouquet");

// The small playlist's file as the test's server gives it, with `count` channels.
void writeSmallPlaylist(int count)
{
    QByteArray body = "#EXTM3U\n";
    for (int i = 1; i <= count; ++i)
        body += "#EXTINF:-1 group-title=\"" + kSmallCategory.toUtf8() + "\"," + kSmallCategory.toUtf8() + " " +
                QByteArray::number(i) + "\nhttp://127.0.0.1:9/bouquet/" + QByteArray::number(i) + ".ts\n";
    QFile file(childVariable(kSmallFileVariable));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(body);
}

// What is stored and ticked, and what the screens must then show.
struct Playlists {
    bool panel = true;
    bool link = true;
    bool small = true;
    int smallChannels = 3;
    bool french = false;

    QString tx(const char *en, const char *fr) const { return QString::fromUtf8(french ? fr : en); }
};

// The channels the live screen counts of the stand-in catalogue: its adult categories are held
// back. The M3U link lists the same channels under the same categories.
int shownStandInChannels()
{
    const DemoCatalogue catalogue(childVariable(kLiveCountVariable).toInt(), childVariable(kPanelOriginVariable),
                                  kPanelUser, kPanelPassword);
    int shown = 0;
    for (int i = 0; i < catalogue.liveCount(); ++i)
        if (!telvora::isAdultCategory(catalogue.channelCategoryName(i)))
            ++shown;
    return shown;
}

QString firstFilm()
{
    return DemoCatalogue(childVariable(kLiveCountVariable).toInt(), childVariable(kPanelOriginVariable), kPanelUser,
                         kPanelPassword)
        .film(0)
        .value(QStringLiteral("name"))
        .toString();
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

void collectNamed(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
{
    if (!root || !root->isVisible())
        return;
    if (root->objectName() == name)
        out.append(root);
    for (QQuickItem *child : root->childItems())
        collectNamed(child, name, out);
}

// The shown items named `name` inside `within`.
QList<QQuickItem *> shownNamed(QQuickItem *within, const QString &name)
{
    QList<QQuickItem *> found;
    collectNamed(within, name, found);
    return found;
}

bool ticked(QQuickItem *card)
{
    QQuickItem *mark = card ? AppDriver::findIn(card, QStringLiteral("playlistCardCheck")) : nullptr;
    return mark && mark->property("name").toString() == QStringLiteral("checked");
}

// The live screen's row of a category, scrolled to with the wheel (the rows are made as they
// come into view).
QQuickItem *categoryRow(AppDriver &driver, const QString &category)
{
    QQuickItem *found = nullptr;
    QQuickItem *list = driver.waitFor(QStringLiteral("categoryList"));
    if (!list)
        return nullptr;
    for (int notch = 0; notch < 80 && !found; ++notch) {
        for (QQuickItem *row : shownNamed(list, QStringLiteral("categoryRow")))
            if (row->property("title").toString() == category)
                found = row;
        if (!found) {
            driver.wheel(list->mapToScene(QPointF(list->width() / 2, list->height() / 2)), -120);
            // A notch flicks on for a while: a row found in a list still moving may be carried
            // out of it and destroyed before it is clicked.
            if (!driver.waitUntil([&] { return !list->property("moving").toBool(); }, QStringLiteral("the category list at rest")))
                return nullptr;
        }
    }
    return found;
}

// The names of the channel rows the live screen's channel pane shows.
QStringList shownChannels(AppDriver &driver)
{
    QStringList names;
    for (QQuickItem *row : shownNamed(driver.find(QStringLiteral("liveChannelPane")), QStringLiteral("channelRow")))
        names.append(textOf(AppDriver::findIn(row, QStringLiteral("channelName"))));
    return names;
}

// The live screen, the films screen and the search after a change, with screenshots named by
// `shot`.
void checkShown(AppDriver &driver, const Playlists &p, const QString &shot)
{
    const int standIn = shownStandInChannels();
    const int active = int(p.panel) + int(p.link) + int(p.small);
    const int channels = (p.panel ? standIn : 0) + (p.link ? standIn : 0) + (p.small ? p.smallChannels : 0);
    const QString label = active >= 2 ? QStringLiteral("%1 playlists").arg(active)
                                      : (p.panel ? kPanelName : p.link ? kLinkName : kSmallName);

    // The counts: the header and the "All channels" row name every active playlist's channels.
    ASSERT_TRUE(openHome(driver, Home::live));
    const QString header = label + QStringLiteral(" · ") + QString::number(channels);
    ASSERT_TRUE(driver.waitUntil([&] { return textOf(driver.find(QStringLiteral("paneCountLine"))) == header; },
                                 QStringLiteral("the live header \"%1\"").arg(header), 30'000));
    QQuickItem *all = driver.waitFor(QStringLiteral("allChannelsRow"));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->property("count").toInt(), channels);

    // The live list: every row it shows reads a channel.
    driver.click(all);
    ASSERT_TRUE(driver.waitUntil([&] { return shownChannels(driver).size() >= 5; }, QStringLiteral("the channel rows")));
    driver.settle(300);
    for (const QString &name : shownChannels(driver))
        EXPECT_FALSE(name.isEmpty()) << "a row of All channels shows no channel";

    // A category: the small playlist's, with each of its channels, or none once it is off.
    if (p.small) {
        QQuickItem *row = categoryRow(driver, kSmallCategory);
        ASSERT_TRUE(row) << "no category row " << kSmallCategory.toStdString();
        EXPECT_EQ(row->property("count").toInt(), p.smallChannels);
        driver.click(row);
        QStringList expected;
        for (int i = 1; i <= p.smallChannels; ++i)
            expected.append(kSmallCategory + QStringLiteral(" ") + QString::number(i));
        EXPECT_TRUE(driver.waitUntil(
            [&] {
                QStringList shown = shownChannels(driver);
                shown.sort();
                return shown == expected;
            },
            QStringLiteral("the channels of %1").arg(expected.join(QStringLiteral(", ")))));
    } else {
        EXPECT_FALSE(categoryRow(driver, kSmallCategory)) << "the category of a playlist that is off is listed";
    }
    driver.screenshot(shot + QStringLiteral("-live"));

    // A film of the panel.
    ASSERT_TRUE(openHome(driver, Home::films));
    EXPECT_TRUE(driver.waitForText(firstFilm(), 30'000)) << "the films screen does not show the panel's first film";

    // A search for the small playlist's channels: all of them, or none.
    ASSERT_TRUE(openHome(driver, Home::search));
    driver.type(driver.waitFor(QStringLiteral("searchField")), kSmallCategory);
    QQuickItem *results = driver.waitFor(QStringLiteral("searchResults"));
    ASSERT_TRUE(results);
    if (p.small) {
        const QString newest = kSmallCategory + QStringLiteral(" ") + QString::number(p.smallChannels);
        const QString heading = p.tx("CHANNELS", "CHAÎNES") + QStringLiteral(" · ") + QString::number(p.smallChannels);
        EXPECT_TRUE(driver.waitUntil([&] { return AppDriver::findTextIn(results, newest) && AppDriver::findTextIn(results, heading); },
                                     QStringLiteral("\"%1\" under \"%2\"").arg(newest, heading), 20'000));
    } else {
        const QString none = p.french ? QStringLiteral("Aucun résultat pour « ") + kSmallCategory + QStringLiteral(" ».")
                                      : QStringLiteral("No results for “") + kSmallCategory + QStringLiteral("”.");
        EXPECT_TRUE(driver.waitUntil([&] { return AppDriver::findTextIn(results, none) != nullptr; },
                                     QStringLiteral("\"%1\"").arg(none), 20'000));
    }
    driver.screenshot(shot + QStringLiteral("-search"));
}

// The card's refresh button, then its notice; the notice of the previous refresh has gone first.
void refreshCard(AppDriver &driver, const Playlists &p, const QString &name)
{
    ASSERT_TRUE(openHome(driver, Home::settings));
    const QString notice = p.french ? QStringLiteral("« ") + name + QStringLiteral(" » est à jour.")
                                    : QStringLiteral("“") + name + QStringLiteral("” is up to date.");
    ASSERT_TRUE(driver.waitUntil([&] { return driver.findText(notice) == nullptr; }, QStringLiteral("the last notice gone")));
    QQuickItem *card = playlistCardNamed(driver, name);
    ASSERT_TRUE(card) << "no card " << name.toStdString();
    driver.click(AppDriver::findIn(card, QStringLiteral("playlistCardRefresh")));
    ASSERT_TRUE(driver.waitForText(notice, 60'000));
}

} // namespace

TEST(Step, MergedThreePlaylistsRefreshed)
{
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(startSignedUp(driver));
    Playlists p;
    writeSmallPlaylist(p.smallChannels);
    ASSERT_TRUE(importXtream(driver, kPanelName));
    ASSERT_TRUE(importM3u(driver, kLinkName));
    ASSERT_TRUE(importM3u(driver, kSmallName, childVariable(kSmallLinkVariable)));
    // A new playlist is always added beside the active ones.
    for (const QString &name : {kPanelName, kLinkName, kSmallName})
        EXPECT_TRUE(ticked(playlistCardNamed(driver, name))) << name.toStdString() << " is not active";
    EXPECT_EQ(textOf(AppDriver::findIn(playlistCardNamed(driver, kSmallName), QStringLiteral("playlistCardSource"))),
              QStringLiteral("M3U · 3 channels"));
    driver.screenshot(QStringLiteral("01-three-cards"));
    checkShown(driver, p, QStringLiteral("02-imported"));
    if (::testing::Test::HasFatalFailure())
        return;

    int shot = 3;
    for (int round = 1; round <= 2; ++round) {
        for (const QString &name : {kPanelName, kLinkName, kSmallName}) {
            SCOPED_TRACE(QStringLiteral("refresh %1 of %2").arg(round).arg(name).toStdString());
            if (name == kSmallName)
                writeSmallPlaylist(++p.smallChannels);
            refreshCard(driver, p, name);
            if (::testing::Test::HasFatalFailure())
                return;
            if (name == kSmallName)
                EXPECT_EQ(textOf(AppDriver::findIn(playlistCardNamed(driver, kSmallName), QStringLiteral("playlistCardSource"))),
                          QStringLiteral("M3U · %1 channels").arg(p.smallChannels));
            const QLatin1String card(name == kPanelName ? "panel" : name == kLinkName ? "link" : "small");
            checkShown(driver, p,
                       QStringLiteral("%1-refreshed-%2-%3").arg(shot++, 2, 10, QLatin1Char('0')).arg(round).arg(card));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(Step, MergedAfterRestart)
{
    // The small playlist has a sixth channel before the refresh of all playlists that follows
    // the start.
    Playlists p;
    p.smallChannels = 6;
    writeSmallPlaylist(p.smallChannels);
    AppDriver driver = journeyDriver();
    ASSERT_TRUE(atHome(driver));

    // Right after the start, before any films screen: the search finds a film of the merged
    // catalogue.
    ASSERT_TRUE(openHome(driver, Home::search));
    driver.type(driver.waitFor(QStringLiteral("searchField")), firstFilm());
    QQuickItem *results = driver.waitFor(QStringLiteral("searchResults"));
    ASSERT_TRUE(results);
    EXPECT_TRUE(driver.waitUntil([&] { return AppDriver::findTextIn(results, firstFilm()) != nullptr; },
                                 QStringLiteral("the film \"%1\" among the results").arg(firstFilm()), 20'000));
    driver.screenshot(QStringLiteral("11-film-found-after-start"));

    checkShown(driver, p, QStringLiteral("12-after-start"));
    if (::testing::Test::HasFatalFailure())
        return;

    // In French from here on.
    ASSERT_TRUE(openHome(driver, Home::settings));
    driver.click(driver.waitFor(QStringLiteral("languageChoice_fr")));
    ASSERT_TRUE(driver.waitForText(QStringLiteral("Préférences")));
    p.french = true;

    // The panel's M3U link unticked.
    driver.click(playlistCardNamed(driver, kLinkName));
    ASSERT_TRUE(driver.waitUntil([&] { return !ticked(playlistCardNamed(driver, kLinkName)); }, QStringLiteral("the link unticked")));
    p.link = false;
    driver.screenshot(QStringLiteral("13-link-unticked"));
    checkShown(driver, p, QStringLiteral("14-link-unticked"));
    if (::testing::Test::HasFatalFailure())
        return;

    // The small playlist deleted.
    ASSERT_TRUE(openHome(driver, Home::settings));
    driver.click(AppDriver::findIn(playlistCardNamed(driver, kSmallName), QStringLiteral("playlistCardDelete")));
    driver.click(driver.waitFor(QStringLiteral("confirmButton")));
    ASSERT_TRUE(driver.waitUntil([&] { return playlistCardNamed(driver, kSmallName) == nullptr; }, QStringLiteral("the small card gone")));
    p.small = false;
    driver.screenshot(QStringLiteral("15-small-deleted"));
    checkShown(driver, p, QStringLiteral("16-small-deleted"));
}

namespace {

// The small playlist's server: on a thread of its own, since the journey's parent waits on its
// steps without running its event loop. Each request reads the file again.
class ServedPlaylist {
public:
    ~ServedPlaylist()
    {
        if (m_thread.isRunning()) {
            QMetaObject::invokeMethod(&m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
            m_thread.quit();
            m_thread.wait();
        }
    }

    bool start(const QString &file)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, file] {
                try {
                    m_server = std::make_unique<HttpTestServer>();
                } catch (...) {
                    return;
                }
                m_server->routeBy("GET", "/small.m3u", [file](const HttpRequestRecord &) {
                    QFile body(file);
                    if (!body.open(QIODevice::ReadOnly))
                        return HttpAnswer::status(404);
                    return HttpAnswer::bytes(body.readAll(), "audio/x-mpegurl");
                });
                m_link = m_server->url("/small.m3u").toString();
            },
            Qt::BlockingQueuedConnection);
        return !m_link.isEmpty();
    }
    QString link() const { return m_link; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<HttpTestServer> m_server;
    QString m_link;
};

} // namespace

TEST(DisplayJourney, MergedPlaylists)
{
    JourneyRun run(QStringLiteral("merged"));
    ASSERT_TRUE(run.ready());
    const QString file = QDir(run.home()).filePath(QStringLiteral("small.m3u"));
    ServedPlaylist small;
    ASSERT_TRUE(small.start(file));
    const QStringList environment = {QString::fromLatin1(kSmallLinkVariable) + QLatin1Char('=') + small.link(),
                                     QString::fromLatin1(kSmallFileVariable) + QLatin1Char('=') + file};
    for (const char *name : {"MergedThreePlaylistsRefreshed", "MergedAfterRestart"}) {
        const StepResult result = run.step(QString::fromLatin1(name), environment);
        if (result.skipped)
            GTEST_SKIP() << result.skipReason.toStdString();
        ASSERT_EQ(result.exitCode, 0) << "step " << name << " failed";
    }
}
