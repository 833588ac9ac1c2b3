/*
 * Checks the parental control screen and its category pages through their state objects, with
 * dialogs that answer from a script or stay open until told. A test prepares playlists, stored
 * channels and held-back categories, builds the holders, then makes a screen or page over them.
 * The screen starts locked; a correct code unlocks it, which loads films and series and lets its
 * rows open. Unlocking and releasing run as tasks, so tests wait for the step or pump events
 * before reading the result.
 */
#include "browse/controlled_content_screen.h"

#include "library/controlled_categories.h"
#include "screen_fixture.h"
#include "browse/controlled_categories_page_state.h"
#include "browse/controlled_content_screen_state.h"
#include "shell/ui/notice_center.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// A screen whose PIN pads stay open until the test answers them.
class HeldDialogs final : public ParentalDialogs {
public:
    int pads = 0;
    // Set while a pad waits for its answer and null before the first pad and after each answer, so
    // answer() may only be called with a pad open.
    std::shared_ptr<QPromise<std::optional<QString>>> open;

    // Counts the pad, then suspends its caller until answer() finishes the promise. The validator
    // is not used, so a test must itself pass a code that fits.
    QCoro::Task<std::optional<QString>> showPinPad(QString, QString, PinValidator) override
    {
        ++pads;
        open = std::make_shared<QPromise<std::optional<QString>>>();
        open->start();
        QFuture<std::optional<QString>> answer = open->future();
        co_return co_await answer;
    }
    QCoro::Task<bool> confirm(QString, QString, QString) override { co_return false; }
    void answer(std::optional<QString> code)
    {
        // Takes the promise out before finishing it, because finishing can resume the waiting
        // code, which may open another pad and fill the member again. The local pointer keeps the
        // promise alive meanwhile.
        std::shared_ptr<QPromise<std::optional<QString>>> pad = std::exchange(open, nullptr);
        pad->addResult(code);
        pad->finish();
    }
};

class ControlledScreenTest : public ScreenTest {
protected:
    // Writes one channel per category straight to storage, which makes a category's channel count
    // 1. A holder sees the rows once it has loaded them, hence the reload calls in the tests.
    void storeChannels(const QString &playlist, const QStringList &categories)
    {
        std::vector<ChannelPtr> list;
        for (const QString &category : categories) {
            list.push_back(std::make_shared<const Channel>(category + QStringLiteral(" one"),
                                                           QStringLiteral("http://tv.test/") + category, std::nullopt,
                                                           category));
        }
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::channels, playlist), catalogueRecords(list));
    }

    // Returns the screen before its first frame, so no dialog has been asked for yet. It holds
    // plain pointers to the holders and dialogs, which have to exist first and outlive it.
    std::unique_ptr<ControlledContentScreenState> screen(ParentalDialogs *dialogs)
    {
        auto state = std::make_unique<ControlledContentScreenState>();
        state->setParental(parental.get());
        state->setDialogs(dialogs);
        state->setChannels(channels.get());
        state->setFilms(films.get());
        state->setSeries(seriesHolder.get());
        state->setActions(&actions);
        return state;
    }

    // The width decides which page type a row opens: the tests use 500 for compact and 1000 for
    // wide.
    std::unique_ptr<ControlledCategoriesPageState> page(CatalogueKind kind, ParentalDialogs *dialogs, double width)
    {
        auto state = std::make_unique<ControlledCategoriesPageState>();
        state->setParental(parental.get());
        state->setDialogs(dialogs);
        state->setChannels(channels.get());
        state->setFilms(films.get());
        state->setSeries(seriesHolder.get());
        state->setKind(kind);
        state->setAvailableWidth(width);
        state->setActions(&actions);
        state->setNotices(&noticeCenter);
        return state;
    }

    void setCode()
    {
        ASSERT_TRUE(runTask(parental->setPin(QStringLiteral("1234"))));
    }

    // Marks adult rows in the text, so one comparison covers order, names and the adult flag.
    static QStringList namesOf(const ControlledCategoriesPageState &state)
    {
        QStringList names;
        for (const ControlledCategoryRow &row : state.categoryRows())
            names.append(row.name + (row.adult ? QStringLiteral(" (adult)") : QString()));
        return names;
    }

    NoticeCenter noticeCenter;
};

TEST_F(ControlledScreenTest, TheLockedBodyFollowsWhetherACodeIsSet)
{
    standardSetUp();
    FakeParentalDialogs dialogs(dialogLog);
    auto state = screen(&dialogs);
    EXPECT_FALSE(state->unlocked());
    EXPECT_EQ(state->lockedText(), "Set a parental code first to use this section.");
    EXPECT_EQ(state->unlockLabel(), "Set the parental code");
    // The same screen object is kept, so its texts must follow the code being set after it was
    // made.
    setCode();
    EXPECT_EQ(state->lockedText(), "Enter your code to reach the categories under parental control.");
    EXPECT_EQ(state->unlockLabel(), "Enter the code");
}

TEST_F(ControlledScreenTest, WithoutACodeTheNewCodeDialogsRunAndTheScreenUnlocksAndLoads)
{
    standardSetUp();
    FakeParentalDialogs dialogs(dialogLog);
    // With no code set, two pads run: one for the new code and one to confirm it, so both answers
    // must match.
    dialogs.pads = {QStringList{"2468"}, QStringList{"2468"}};
    auto state = screen(&dialogs);
    // The screen registers with both holders while still locked, and lets go when destroyed, as
    // the end of the test checks.
    EXPECT_EQ(openFilmScreens(), 1);
    EXPECT_EQ(openSeriesScreens(), 1);
    state->firstFrame();
    // The first frame and this step together must still give two pads, not a second round.
    runTask(state->unlockStep());
    ASSERT_EQ(dialogLog->pads.size(), 2);
    EXPECT_EQ(dialogLog->pads[0].title, "Set the parental code");
    EXPECT_EQ(dialogLog->pads[1].title, "Confirm the code");
    EXPECT_TRUE(parental->pinSet());
    EXPECT_TRUE(state->unlocked());
    EXPECT_FALSE(state->busy());
    ASSERT_TRUE(pumpUntil([&] {
        return films->state().status == CatalogueStatus::ready && seriesHolder->state().status == CatalogueStatus::ready;
    }));
    // Once unlocked, the button and the first frame ask nothing more.
    state->unlock();
    state->firstFrame();
    EXPECT_EQ(dialogLog->pads.size(), 2);
    state.reset();
    EXPECT_EQ(openFilmScreens(), 0);
    EXPECT_EQ(openSeriesScreens(), 0);
}

TEST_F(ControlledScreenTest, ASecondPressWhileTheDialogIsOpenDoesNothing)
{
    standardSetUp();
    setCode();
    HeldDialogs dialogs;
    auto state = screen(&dialogs);
    // With a code set, the first frame opens the pad by itself, so the two calls below are the
    // repeated presses.
    state->firstFrame();
    EXPECT_TRUE(state->busy());
    state->unlock();
    state->firstFrame();
    EXPECT_EQ(dialogs.pads, 1);

    // No value means the pad was cancelled: the screen is free again but locked, and nothing has
    // been loaded. The next press must therefore open a second pad.
    dialogs.answer(std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return !state->busy(); }));
    EXPECT_FALSE(state->unlocked());
    EXPECT_EQ(films->state().status, CatalogueStatus::idle);

    state->unlock();
    EXPECT_EQ(dialogs.pads, 2);
    dialogs.answer(QStringLiteral("1234"));
    ASSERT_TRUE(pumpUntil([&] { return state->unlocked(); }));
}

TEST_F(ControlledScreenTest, EveryVisitAsksForTheCodeAgain)
{
    standardSetUp();
    setCode();
    FakeParentalDialogs dialogs(dialogLog);
    dialogs.pads = {QStringList{"1234"}, QStringList{"1234"}};
    for (int visit = 1; visit <= 2; ++visit) {
        // Only the screen is made anew; the stored code and the dialogs carry over. The unlocked
        // state therefore belongs to the screen object, and visit 2 brings the log to two pads.
        auto state = screen(&dialogs);
        EXPECT_FALSE(state->unlocked());
        state->firstFrame();
        runTask(state->unlockStep());
        EXPECT_TRUE(state->unlocked());
        EXPECT_EQ(dialogLog->pads.size(), visit);
    }
}

TEST_F(ControlledScreenTest, AScreenClosedWhileTheDialogIsOpenDropsTheAnswer)
{
    standardSetUp();
    setCode();
    HeldDialogs dialogs;
    auto state = screen(&dialogs);
    state->unlock();
    // Destroys the screen while its unlock is suspended on the pad. The late answer resumes that
    // code, which must not touch the screen or load films; events are run so it has its chance to
    // do so.
    state.reset();
    dialogs.answer(QStringLiteral("1234"));
    QCoreApplication::processEvents();
    EXPECT_EQ(films->state().status, CatalogueStatus::idle);
}

TEST_F(ControlledScreenTest, RowsAndCountsByPlaylistKind)
{
    struct Case {
        const char *name;
        QStringList playlists;
        bool filmAndSeriesRows;
    };
    const Case cases[] = {
        {"M3U only: the channel row alone", {"m1"}, false},
        {"an Xtream playlist: the three rows", {"1"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case stored and built, so the M3U case can't lend its data to
        // the next.
        freshCase();
        playlists(c.playlists, {"1"});
        login("1");
        storeChannels("1", {"News", "Sport", "XXX Night"});
        if (c.filmAndSeriesRows)
            storeCatalogue();
        saveControlledCategories(CatalogueKind::live, "1", OrderedTextSet::fromList({"Sport"}));
        saveControlledCategories(CatalogueKind::movies, "1", OrderedTextSet::fromList({"Drama", "Kids"}));
        makeHolders();
        runTask(channels->reloadChannels());
        FakeParentalDialogs dialogs(dialogLog);
        dialogs.pads = {QStringList{"1357"}, QStringList{"1357"}};
        auto state = screen(&dialogs);
        EXPECT_EQ(state->showsFilmAndSeriesRows(), c.filmAndSeriesRows);
        // Sport was saved and XXX Night is added as an adult category, which makes 2; News stays
        // out. This count is ready before unlocking because the channels were loaded above.
        EXPECT_EQ(state->channelCategoryCount(), 2);
        if (c.filmAndSeriesRows) {
            // Film categories can only be counted once films are loaded, and unlocking is what
            // starts that load.
            runTask(state->unlockStep());
            ASSERT_TRUE(pumpUntil([&] { return films->state().status == CatalogueStatus::ready; }));
            EXPECT_EQ(state->filmCategoryCount(), 2);
            EXPECT_EQ(state->seriesCategoryCount(), 0);
        }
    }
}

TEST_F(ControlledScreenTest, AnAdultOnlyPageShowsTheNoteInsteadOfReleasing)
{
    playlists({"1"}, {"1"});
    login("1");
    storeChannels("1", {"News", "XXX Night", "Adult Movies"});
    makeHolders();
    runTask(channels->reloadChannels());
    FakeParentalDialogs dialogs(dialogLog);
    auto live = page(CatalogueKind::live, &dialogs, 1000);
    EXPECT_EQ(live->title(), "Channel categories");
    // No category was saved as controlled, so both rows come from adult detection. They are sorted
    // by name, the reverse of the order stored, and News is absent.
    EXPECT_EQ(namesOf(*live), QStringList({"Adult Movies (adult)", "XXX Night (adult)"}));
    EXPECT_EQ(live->rows()->data(live->rows()->index(0), ControlledCategoryRows::CountRole).toInt(), 1);

    // Holding an adult row must stop at the notice: no confirmation is asked and both rows remain.
    live->holdRow(1);
    EXPECT_EQ(noticeCenter.text(),
              "Adult categories are put here automatically: they can't be moved back to the normal lists.");
    EXPECT_TRUE(dialogLog->confirmations.isEmpty());
    EXPECT_EQ(live->rows()->count(), 2);
}

TEST_F(ControlledScreenTest, ReleasingTheLastCategoryEmptiesThePage)
{
    standardSetUp();
    saveControlledCategories(CatalogueKind::movies, "1", OrderedTextSet::fromList({"Drama"}));
    runTask(films->load());
    FakeParentalDialogs dialogs(dialogLog);
    dialogs.confirmations = {true};
    auto movies = page(CatalogueKind::movies, &dialogs, 1000);
    EXPECT_EQ(movies->title(), "Film categories");
    ASSERT_EQ(namesOf(*movies), QStringList({"Drama"}));
    int resets = 0;
    // Connected after the page has its row, so the count covers the release alone: one reset, not
    // one for each stage of it.
    QObject::connect(movies->rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    movies->holdRow(0);
    // holdRow only starts the work; the confirmation and the release are finished once this step
    // has run.
    runTask(movies->lastStep());
    EXPECT_EQ(dialogLog->confirmations.size(), 1);
    EXPECT_EQ(movies->rows()->count(), 0);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(films->state().isCategoryHidden("Drama"));
}

TEST_F(ControlledScreenTest, CompactAndWideOpenTheirPageTypes)
{
    standardSetUp();
    saveControlledCategories(CatalogueKind::movies, "1", OrderedTextSet::fromList({"Drama"}));
    runTask(films->load());
    FakeParentalDialogs dialogs(dialogLog);
    // Each page lives for this one statement, so what it opened is read from the actions log, in
    // call order.
    page(CatalogueKind::movies, &dialogs, 500)->openRow(0);
    page(CatalogueKind::movies, &dialogs, 1000)->openRow(0);
    EXPECT_EQ(actions.log, QStringList({"list movies Drama", "category page movies Drama tab 4"}));

    actions.log.clear();
    dialogs.pads = {QStringList{"1357"}, QStringList{"1357"}};
    auto state = screen(&dialogs);
    // While locked, opening a kind does nothing and isn't remembered: after unlocking, the log
    // holds only the two later calls.
    state->openKind("series");
    EXPECT_TRUE(actions.log.isEmpty());
    // Starts the unlock by itself here, as neither the first frame nor the button was used. No
    // code is set, so both scripted pads are needed.
    runTask(state->unlockStep());
    state->openKind("series");
    state->openKind("live");
    EXPECT_EQ(actions.log, QStringList({"controlled series", "controlled live"}));
}

} // namespace
