/*
 * Builds a large stored catalogue once and opens app sessions over it, so that benchmarks measure
 * screens against realistic data. The catalogue's constructor writes channels, guide, films and
 * series under playlist "1" and keeps a picture server running for their addresses. A session's
 * open then puts the stored channel list into the shared list caches, builds the holders on the
 * caller's service and owner, registers the routes and shows them in a window. The list caches are
 * global, so closing a session empties them. Waiting for frames and finding items both work on the
 * window that open made.
 */
#pragma once
// What a user's session runs over: one Xtream playlist with 100,000 channels (one category of
// 2,500, the rest in 299 others; every fifth channel in the guide, four programmes each around
// now), 150,000 films in 300 categories and 20,000 series in 200, stored in a catalogue folder;
// channel logos, posters and covers served by a local server (one small picture each, so every address decodes). The
// app's pieces over it: the holders, the browse routes and a window showing the navigator.

#include "fixtures.h"
#include "frame_timing.h"
#include "one_playlist.h"

#include "browse/browse_screens.h"
#include "browse/catalogue_navigation.h"
#include "browse/films_holder.h"
#include "browse/info_services.h"
#include "browse/series_holder.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/guide_store.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/writer.h"
#include "library/channels_holder.h"
#include "library/parental_holder.h"
#include "shell/app.h"
#include "shell/navigation/app_routes.h"
#include "shell/navigation/navigator.h"
#include "base/clock.h"
#include "support/http_test_server.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <random>

namespace telvora::bench {

inline constexpr int kSessionChannels = 100'000;
inline constexpr int kSessionFilms = 150'000;
inline constexpr int kSessionSeries = 20'000;
// The first 2,500 channel indexes form this category.
inline constexpr int kSessionBigCategorySize = 2'500;
// The other categories always end in a number, as in "FR| Sport 0", so none of them can be
// mistaken for this one.
inline const QString kSessionBigCategory = QStringLiteral("FR| Sport");

inline const char *const kSessionWords[] = {"Sport", "News", "Cinema", "Kids", "Music", "Docs", "Series", "Info",
                                            "Max", "Plus", "Action", "Nature", "Histoire", "Comedy", "Drama",
                                            "Auto", "Cuisine"};
// Used in every modulus over the words, so adding one needs no other change but gives most items
// new names.
inline constexpr int kSessionWordCount = int(std::size(kSessionWords));

// A 300 × 450 poster-sized JPEG, the same bytes for every address.
inline QByteArray sessionPictureBytes()
{
    QImage image(300, 450, QImage::Format_RGB32);
    // The colour changes from pixel to pixel, so the JPEG does not shrink to a flat area that
    // would decode unusually fast. The modulus keeps a channel within a byte: x = 299 gives 43.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

// The stored catalogue and the picture server; made once, before any session opens it.
struct SessionCatalogue : OnePlaylistStores {
    test::HttpTestServer pictures;
    QByteArray picture = sessionPictureBytes();

    SessionCatalogue()
    {
        // One handler answers every GET path. It reads picture through this, so the object must
        // stay at the address where it was built. Logo addresses end in .png but receive the same
        // JPEG.
        pictures.routeUnder("GET", "/", [this](const test::HttpRequestRecord &) {
            return test::HttpAnswer::bytes(picture, "image/jpeg");
        });
        // The address of "/", to which the picture paths are appended without a leading slash.
        const QString base = pictures.url("/").toString();
        const qint64 now = appClock().nowMicros();
        constexpr qint64 minute = 60'000'000;

        std::vector<CatalogueRecord> channels;
        channels.reserve(kSessionChannels);
        ProgrammesByChannel guide;
        for (int i = 0; i < kSessionChannels; ++i) {
            const QString word = QString::fromLatin1(kSessionWords[(i / 7) % kSessionWordCount]);
            // Channel 2,500 is the first past the big category and gets "FR| News 108". Word and
            // number both follow i, which makes 17 × 299 = 5,083 different names.
            const QString category = i < kSessionBigCategorySize
                                         ? kSessionBigCategory
                                         : QStringLiteral("FR| %1 %2").arg(QString::fromLatin1(kSessionWords[i % kSessionWordCount])).arg(i % 299);
            // Channels 0, 5, 10 and so on get "g0", "g5", "g10". The same id keys their programmes
            // below, which is what ties the two together.
            const std::optional<QString> guideId = i % 5 == 0 ? std::optional<QString>(QStringLiteral("g%1").arg(i)) : std::nullopt;
            // Channel 10 is named "FR| News 10 HD". Only odd indexes have a logo address, so half
            // the rows show a channel without one.
            channels.push_back(std::make_shared<const Channel>(
                QStringLiteral("FR| %1 %2 %3").arg(word).arg(i % 977).arg(i % 3 ? QStringLiteral("HD") : QStringLiteral("FHD")),
                QStringLiteral("http://live.example.net/u/p/%1.ts").arg(i),
                i % 2 ? std::optional<QString>(base + QStringLiteral("l/%1.png").arg(i)) : std::nullopt, category,
                QString::number(i), guideId));
            if (guideId) {
                std::vector<ProgrammePtr> programmes;
                for (int p = 0; p < 4; ++p) {
                    // The four programmes follow on without gaps: the first runs from 30 minutes
                    // ago to 30 minutes ahead, so it is on air now, and the last ends 210 minutes
                    // ahead.
                    const qint64 start = now + (p * 60 - 30) * minute;
                    programmes.push_back(std::make_shared<const Programme>(
                        QStringLiteral("%1 %2").arg(QString::fromLatin1(kSessionWords[(i + p) % kSessionWordCount])).arg(p * 7 + i % 50),
                        start, start + 60 * minute));
                }
                guide.emplace_back(*guideId, std::move(programmes));
            }
        }
        writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("1")), channels);
        // Each batch is dropped once written, so the big vectors do not all hold their records at
        // the same time.
        channels.clear();
        importGuide(CatalogueTarget(CatalogueKindDb::guide, QStringLiteral("1")), guide);
        guide.clear();

        std::vector<CatalogueRecord> films;
        films.reserve(kSessionFilms);
        // A fixed seed, and a plain modulus rather than a library distribution, give the same
        // dates on every run. Series draw from the same sequence after the films, so changing the
        // number of films changes the series' dates too.
        std::mt19937 random(13);
        // Within ten years, in microseconds.
        const auto addedAt = [&random] { return (1'300'000'000'000 + qint64(random() % 3650) * 86'400'000) * 1000; };
        for (int i = 0; i < kSessionFilms; ++i) {
            const qint64 added = addedAt();
            // Film 33 is "Nature Kids 33" in "VOD | Genre 33". Ids start at 500,000 and those of
            // series at 900,000, so neither meets the other or the channels' 0 to 99,999.
            films.push_back(std::make_shared<const Film>(
                QString::number(500'000 + i),
                QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(kSessionWords[(i / 3) % kSessionWordCount]),
                                               QString::fromLatin1(kSessionWords[(i / 11) % kSessionWordCount])).arg(i % 1999),
                QStringLiteral("mkv"), base + QStringLiteral("p/%1.jpg").arg(i),
                QStringLiteral("VOD | Genre %1").arg(i % 300), 6.5, added));
        }
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, QStringLiteral("1")), films);
        films.clear();

        std::vector<CatalogueRecord> series;
        series.reserve(kSessionSeries);
        for (int i = 0; i < kSessionSeries; ++i) {
            series.push_back(std::make_shared<const Series>(
                QString::number(900'000 + i),
                QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(kSessionWords[(i / 5) % kSessionWordCount]),
                                               QString::fromLatin1(kSessionWords[(i / 13) % kSessionWordCount])).arg(i % 997),
                base + QStringLiteral("s/%1.jpg").arg(i), QStringLiteral("SRS | Genre %1").arg(i % 200), 7.0, addedAt()));
        }
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::series, QStringLiteral("1")), series);
    }
    // Runs before the base's stores are destroyed, so no cached list outlives the catalogue it was
    // opened on.
    ~SessionCatalogue() { catalogueListCaches().clear(); }
};

// An inline function's static is one object for the whole program, so benchmarks in different
// sources share a single catalogue.
inline SessionCatalogue &sessionCatalogue()
{
    static SharedFixture<SessionCatalogue> fixture;
    return fixture.get([] { return std::make_unique<SessionCatalogue>(); });
}

// About `ms` of the event loop (answers, decodes, timers) as in the app, a frame drawn whenever
// something changed. A still screen draws none, so no frame is waited for.
inline void runWindow(QQuickWindow *window, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        window->requestUpdate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Objects given to deleteLater are not freed by processEvents when no event loop is
        // running, so their deletion is sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The visible item of that name under `root`, else null.
inline QQuickItem *findShown(QQuickItem *root, const QString &name)
{
    // Tests the root itself, then goes depth first and returns the first match. An item under a
    // hidden parent counts as not visible, so a covered page that is hidden is passed over.
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findShown(child, name))
            return found;
    return nullptr;
}

// The app's holders and browse routes over the catalogue, and a 1400 × 800 offscreen window
// showing the navigator's stack. The caller installs the App first.
struct SessionApp {
    // The holders keep company with these two services, which are declared first so that they are
    // destroyed last.
    FilmInfoService filmInfo;
    SeriesInfoService seriesInfo;
    std::unique_ptr<ChannelsHolder> channels;
    std::unique_ptr<FilmsHolder> films;
    std::unique_ptr<SeriesHolder> series;
    std::unique_ptr<ParentalHolder> parental;
    std::unique_ptr<CatalogueNavigation> catalogue;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> object;
    QQuickWindow *window = nullptr;
    bool swapped = false;

    // Returns false with the QML error in error when the window cannot be made. What was already
    // built is then taken down by close.
    bool open(PlaylistService &service, PlaylistDataOwner &owner, const QString &firstRoute, std::string &error)
    {
        // Opened under the id the catalogue was written with, and put in place before the holders
        // are made.
        catalogueListCaches().channels[QStringLiteral("1")] = openCatalogueList(channelTableSpec(), QStringLiteral("1"));
        channels = std::make_unique<ChannelsHolder>(service, owner);
        films = std::make_unique<FilmsHolder>(*channels, filmInfo);
        series = std::make_unique<SeriesHolder>(*channels, seriesInfo);
        parental = std::make_unique<ParentalHolder>(nullptr, nullptr, nullptr);
        catalogue = std::make_unique<CatalogueNavigation>(channels.get(), films.get(), series.get(), parental.get());
        auto table = std::make_shared<AppRouteTable>();
        // The routes are given raw pointers, so the holders have to outlive the navigator and its
        // pages.
        registerBrowseScreens(*table, BrowseScreenHolders{channels.get(), films.get(), series.get(), parental.get(),
                                                          &filmInfo, &seriesInfo, nullptr, catalogue.get()});
        navigator = std::make_unique<Navigator>(table);
        if (App *app = App::instance())
            app->setNavigator(navigator.get());
        // The first route is on the stack before the window exists, so the view has a page to show
        // from its first frame.
        navigator->start(firstRoute);
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get());
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            import Telvora.Shell
            Window {
                width: 1400; height: 800; visible: true
                required property Navigator sessionNavigator
                color: App.theme.background
                NavigatorView { anchors.fill: parent; navigator: sessionNavigator }
            })",
                          QUrl(QStringLiteral("qrc:/bench/session.qml")));
        // sessionNavigator is a required property, so it must be supplied at creation; setting it
        // afterwards would be too late.
        object.reset(component.createWithInitialProperties(
            {{QStringLiteral("sessionNavigator"), QVariant::fromValue<QObject *>(navigator.get())}}));
        window = qobject_cast<QQuickWindow *>(object.get());
        if (!window) {
            error = component.errorString().toStdString();
            return false;
        }
        // The lambda holds this, so a session must not be moved while open. The connection ends
        // with the window.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { swapped = true; });
        return nextFrame();
    }
    bool nextFrame() { return waitForFrame(window, swapped); }
    void run(int ms) { runWindow(window, ms); }
    // The visible item of that name under the window's content, else null.
    QQuickItem *item(const QString &name) const { return find(window->contentItem(), name); }
    static QQuickItem *find(QQuickItem *root, const QString &name) { return findShown(root, name); }
    // Takes things down in the reverse of open: the window and its pages, the engine, then the
    // navigator, then the holders, with films and series before the channels they were built on.
    // It may be called early, since a second call finds only null pointers.
    void close()
    {
        object.reset();
        // window points into object and does not own it, so it is cleared as soon as object is
        // gone.
        window = nullptr;
        engine.reset();
        // The App must let go of the navigator before it is destroyed below.
        if (App *app = App::instance())
            app->setNavigator(nullptr);
        if (navigator)
            navigator->clear();
        navigator.reset();
        catalogue.reset();
        parental.reset();
        series.reset();
        films.reset();
        channels.reset();
        catalogueListCaches().clear();
    }
    ~SessionApp() { close(); }
};

} // namespace telvora::bench
