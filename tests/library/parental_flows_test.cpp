/*
 * Runs the parental flows against scripted dialogs, without a window, and checks what they showed,
 * stored and refreshed. A test queues codes and answers in a screen, runs the flow to its end with
 * runTask, then reads the shared log and asks the holder, the code store, the category lists or
 * the preferences for the outcome. The log is read in place of the screen, which may have deleted
 * itself by then. Some tests empty the log between flows so that its counts and indexes start
 * again from zero.
 */
#include "library/controlled_categories.h"
#include "library/parental_flows.h"
#include "library_fixture.h"
#include "parental_fakes.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::DialogLog;
using telvora::test::FakeParentalDialogs;
using telvora::test::runTask;

namespace {

const QString kCode = QStringLiteral("1234");

class ParentalFlowTest : public telvora::test::LibraryTest {
protected:
    // The category cache lives outside the fixture, so it is emptied here and again in TearDown;
    // otherwise categories controlled in one test could show up in the next.
    void SetUp() override
    {
        LibraryTest::SetUp();
        clearControlledCategoryCache();
        holder = std::make_unique<ParentalHolder>(&channels, &films, &series);
    }
    void TearDown() override
    {
        // The holder goes first, while the list holders it points to and the state of the base
        // fixture still exist.
        holder.reset();
        clearControlledCategoryCache();
        LibraryTest::TearDown();
    }

    // A screen that outlives the flow unless its script closes it.
    FakeParentalDialogs *screen(std::deque<std::optional<QStringList>> pads, std::deque<bool> confirmations = {},
                                int closeDuringDialog = -1)
    {
        auto *s = new FakeParentalDialogs(log);
        s->pads = std::move(pads);
        s->confirmations = std::move(confirmations);
        s->closeDuringDialog = closeDuringDialog;
        // A screen with no closing step belongs to the fixture. One with a closing step deletes
        // itself when that dialog comes, so keeping it here too would delete it twice; its index
        // must be one the flow reaches, and the returned pointer is not to be used after the flow.
        if (closeDuringDialog < 0)
            m_kept.emplace_back(s);
        return s;
    }
    // Goes straight to the holder, so no pad is recorded in the log.
    void setCode() { ASSERT_TRUE(runTask(holder->setPin(kCode))); }
    QStringList padTitles() const
    {
        QStringList titles;
        for (const DialogLog::Pad &pad : log->pads)
            titles.append(pad.title);
        return titles;
    }

    // Shared with the screens. Tests empty it by assigning a new value to the object, not by
    // replacing the pointer, so screens made earlier still write to the same log.
    std::shared_ptr<DialogLog> log = std::make_shared<DialogLog>();
    test::FakeListHolder channels;
    test::FakeListHolder films;
    test::FakeListHolder series;
    std::unique_ptr<ParentalHolder> holder;

private:
    // These screens live until the fixture is destroyed, which is after TearDown.
    std::vector<std::unique_ptr<FakeParentalDialogs>> m_kept;
};

} // namespace

TEST_F(ParentalFlowTest, SettingACode)
{
    const QString set = QStringLiteral("Parental code set.");
    const QString mismatch = QStringLiteral("The two codes don't match. Try again.");
    const QString notSaved = QStringLiteral("The parental code could not be saved. Try again.");
    // In pads, an inner list holds the codes typed into one pad and nullopt cancels it. In the
    // first row the second pad refuses 9999 with the mismatch message, then takes 1234. Closing
    // during dialog 0 leaves no code stored, while closing during dialog 1 still stores it, since
    // the confirmation was already accepted, but shows no notice.
    const struct {
        const char *name;
        std::deque<std::optional<QStringList>> pads;
        int closeDuringDialog;
        bool keyringFails;
        bool pinSet;
        int padsShown;
        QStringList confirmMessages;
        QStringList notices;
    } cases[] = {
        {"mismatch then match", {QStringList{kCode}, QStringList{"9999", kCode}}, -1, false, true, 2, {mismatch}, {set}},
        {"cancel first", {std::nullopt}, -1, false, false, 1, {}, {}},
        {"cancel confirmation", {QStringList{kCode}, std::nullopt}, -1, false, false, 2, {}, {}},
        {"screen gone after the first pad", {QStringList{kCode}, QStringList{kCode}}, 0, false, false, 1, {}, {}},
        {"screen gone during the confirmation", {QStringList{kCode}, QStringList{kCode}}, 1, false, true, 2, {}, {}},
        {"keyring refuses", {QStringList{kCode}, QStringList{kCode}}, -1, true, false, 2, {}, {notSaved}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the code a former row stored. This comes before the row's keyring status is
        // applied, because a keyring set to fail would refuse the removal as well.
        runTask(holder->removeCode());
        *log = DialogLog{};
        keyring->writeStatus = c.keyringFails ? SecureBackend::Status::failed : SecureBackend::Status::ok;
        runTask(setParentalCode(screen(c.pads, {}, c.closeDuringDialog), holder.get()));
        EXPECT_EQ(holder->pinSet(), c.pinSet);
        // A separate store object checks that the stored code agrees with what the holder reports.
        EXPECT_EQ(ParentalCodeStore().verifyPin(kCode), c.pinSet);
        ASSERT_EQ(log->pads.size(), c.padsShown);
        // The second pad is in the log only when the flow got as far as the confirmation; indexing
        // it for the other rows would run past the end.
        if (c.padsShown == 2) {
            EXPECT_EQ(log->pads[1].messages, c.confirmMessages);
        }
        EXPECT_EQ(log->notices, c.notices);
    }
    // The log still holds the last row, where the keyring refuses the write after both pads were
    // shown, so both titles and subtitles can be read from it.
    EXPECT_EQ(padTitles(), (QStringList{"Set the parental code", "Confirm the code"}));
    EXPECT_EQ(log->pads[0].subtitle, QStringLiteral("Choose a 4-digit code."));
    EXPECT_EQ(log->pads[1].subtitle, QStringLiteral("Enter it a second time."));
}

TEST_F(ParentalFlowTest, SettingACodeInFrench)
{
    FakeParentalDialogs *s = screen({QStringList{kCode}, QStringList{"1111", kCode}});
    // Set before the flow starts, because the flow takes its texts from the localizations of the
    // screen.
    s->language = QStringLiteral("fr");
    runTask(setParentalCode(s, holder.get()));
    EXPECT_EQ(padTitles(), (QStringList{"Définir le code parental", "Confirmez le code"}));
    EXPECT_EQ(log->pads[0].subtitle, QStringLiteral("Choisissez un code à 4 chiffres."));
    EXPECT_EQ(log->pads[1].subtitle, QStringLiteral("Saisissez-le une seconde fois."));
    EXPECT_EQ(log->pads[1].messages, QStringList{"Les deux codes ne correspondent pas. Réessayez."});
    EXPECT_EQ(log->notices, QStringList{"Code parental défini."});
}

TEST_F(ParentalFlowTest, ChangingTheCodeAsksForTheCurrentOneFirst)
{
    setCode();
    // Three pads are scripted: the current code with one wrong try, the new code, and its
    // confirmation. One failure out of five gives the 4 attempts left checked below.
    runTask(changeParentalCode(screen({QStringList{"1111", kCode}, QStringList{"5678"}, QStringList{"5678"}}),
                               holder.get()));
    EXPECT_EQ(padTitles(), (QStringList{"Parental code", "New code", "Confirm the code"}));
    EXPECT_EQ(log->pads[0].subtitle, QStringLiteral("Enter your 4-digit code."));
    EXPECT_EQ(log->pads[0].messages, QStringList{"Wrong code. 4 attempts left."});
    EXPECT_EQ(log->pads[1].subtitle, QStringLiteral("Choose your new 4-digit code."));
    EXPECT_EQ(log->notices, QStringList{"Parental code changed."});
    EXPECT_TRUE(ParentalCodeStore().verifyPin(QStringLiteral("5678")));

    // A wrong code all the way to the lock: the pad is cancelled and nothing changes.
    *log = DialogLog{};
    // The five wrong entries bring on the lock, so the sixth is refused although 5678 is now the
    // right code. The script then has no code left, which cancels the pad before the flow asks for
    // a new code.
    runTask(changeParentalCode(screen({QStringList{"1", "2", "3", "4", "5", "5678"}}), holder.get()));
    EXPECT_EQ(log->pads.size(), 1);
    EXPECT_EQ(log->pads[0].messages.last(), QStringLiteral("Too many attempts. Try again in 30 s."));
    EXPECT_TRUE(log->notices.isEmpty());
}

TEST_F(ParentalFlowTest, RemovingTheCodeReleasesTheControlledCategories)
{
    setCode();
    holder->setControlled(CatalogueKind::live, QStringLiteral("Sport"), true);
    holder->setControlled(CatalogueKind::movies, QStringLiteral("Drama"), true);
    // Read after both categories are controlled, since each of those changes raises the revision
    // too.
    const int revision = holder->revision();

    // The right code followed by a refused confirmation leaves the code in place and shows no
    // notice.
    runTask(removeParentalCode(screen({QStringList{kCode}}, {false}), holder.get()));
    EXPECT_TRUE(holder->pinSet());
    EXPECT_EQ(log->confirmations.size(), 1);
    EXPECT_TRUE(log->notices.isEmpty());

    // Earlier changes already counted refreshes, so the count restarts here. The removal frees two
    // categories of two kinds, yet raises the revision by one and refreshes the channels once.
    channels.refreshes = 0;
    runTask(removeParentalCode(screen({QStringList{kCode}}, {true}), holder.get()));
    EXPECT_FALSE(holder->pinSet());
    EXPECT_EQ(holder->revision(), revision + 1);
    EXPECT_EQ(channels.refreshes, 1);
    // These two counts were not reset, so they are compared with each other: both lists must have
    // been refreshed equally often.
    EXPECT_EQ(films.refreshes, series.refreshes);
    // The stored lists must be gone from the preferences, not just left empty.
    for (const QString &key : prefs.keys())
        EXPECT_FALSE(key.startsWith(QStringLiteral("parental_controlled_"))) << key.toStdString();
    EXPECT_TRUE(controlledCategoriesOf(CatalogueKind::live, QStringLiteral("p1"))->isEmpty());
    EXPECT_EQ(log->confirmations.last(),
              QStringLiteral("Remove the parental code?|Every category you put under control becomes visible again. "
                             "Adult categories stay hidden and will need a new code.|Remove the parental code"));
    EXPECT_EQ(log->notices, QStringList{"Parental code removed: the controlled categories are released."});
}

TEST_F(ParentalFlowTest, ARemovalTheKeyringRefusedChangesNothing)
{
    const struct {
        const char *language;
        QString notice;
    } cases[] = {
        {"en", QStringLiteral("The parental code could not be removed. Try again.")},
        {"fr", QStringLiteral("Le code parental n'a pas pu être supprimé. Réessayez.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        keyring->writeStatus = SecureBackend::Status::ok;
        setCode();
        holder->setControlled(CatalogueKind::live, QStringLiteral("Sport"), true);
        // In the second row Sport is still controlled from the first, so the call above changes
        // nothing; reading the revision after it suits both rows.
        const int revision = holder->revision();
        channels.refreshes = 0;
        *log = DialogLog{};

        // Fails from here on only, because setting the code above needs a keyring that accepts
        // writes.
        keyring->writeStatus = SecureBackend::Status::failed;
        FakeParentalDialogs *s = screen({QStringList{kCode}}, {true});
        s->language = QString::fromLatin1(c.language);
        runTask(removeParentalCode(s, holder.get()));
        EXPECT_EQ(log->notices, QStringList{c.notice});
        // The code and the categories it hides stay as the keyring keeps them.
        EXPECT_TRUE(holder->pinSet());
        EXPECT_EQ(holder->revision(), revision);
        EXPECT_EQ(channels.refreshes, 0);
        EXPECT_TRUE(controlledCategoriesOf(CatalogueKind::live, QStringLiteral("p1"))->contains(QStringLiteral("Sport")));
        EXPECT_TRUE(ParentalCodeStore().verifyPin(kCode));

        // The keyring takes the next write, of another key; the next start has the code still.
        keyring->writeStatus = SecureBackend::Status::ok;
        ASSERT_TRUE(runTask(secureStoreWrite(QStringLiteral("user"), QStringLiteral("{}"))));
        // Closing and loading again from the same keyring drops what the store held in memory, so
        // the checks below see what was really kept.
        closeSecureStoreForTests();
        ASSERT_EQ(runTask(loadSecureStore(keyring)), SecureStoreLoad::loaded);
        // A new holder is used because the fixture's one could still report the state it had
        // before the reload.
        EXPECT_TRUE(ParentalHolder(&channels, &films, &series).pinSet());
        EXPECT_TRUE(ParentalCodeStore().verifyPin(kCode));
    }
}

TEST_F(ParentalFlowTest, AccessAsksForANewCodeOnlyWhenNoneIsSet)
{
    EXPECT_TRUE(runTask(ensureParentalAccess(screen({QStringList{kCode}, QStringList{kCode}}), holder.get())));
    EXPECT_EQ(padTitles(), (QStringList{"Set the parental code", "Confirm the code"}));
    *log = DialogLog{};
    // With a code set, a single pad asks for it. This call and the cancelled one after it give the
    // two equal titles below.
    EXPECT_TRUE(runTask(ensureParentalAccess(screen({QStringList{kCode}}), holder.get())));
    EXPECT_FALSE(runTask(ensureParentalAccess(screen({std::nullopt}), holder.get())));
    EXPECT_EQ(padTitles(), (QStringList{"Parental code", "Parental code"}));
}

TEST_F(ParentalFlowTest, PuttingACategoryUnderControl)
{
    // The first row scripts no pad: if the flow asked for a code there, the pad would be
    // cancelled. In the last row the screen goes during the confirmation, and the category stays
    // uncontrolled.
    const struct {
        const char *name;
        bool codeSet;
        std::deque<std::optional<QStringList>> pads;
        int closeDuringDialog;
        bool controlled;
        QStringList notices;
    } cases[] = {
        {"code already set", true, {}, -1, true, {"“Sport” is now under parental control."}},
        {"new code first", false, {QStringList{kCode}, QStringList{kCode}}, -1, true,
         {"“Sport” is now under parental control."}},
        {"new code cancelled", false, {std::nullopt}, -1, false, {}},
        {"screen gone while confirming the code", false, {QStringList{kCode}, QStringList{kCode}}, 1, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Also has to release Sport, which the first two rows put under control; the last two rows
        // expect to find it free.
        runTask(holder->removeCode());
        if (c.codeSet)
            setCode();
        *log = DialogLog{};
        runTask(putCategoryUnderControl(screen(c.pads, {}, c.closeDuringDialog), holder.get(), CatalogueKind::live,
                                        QStringLiteral("Sport")));
        EXPECT_EQ(controlledChannelCategories(QStringLiteral("p1"))->contains(QStringLiteral("Sport")), c.controlled);
        EXPECT_EQ(log->notices, c.notices);
    }
}

TEST_F(ParentalFlowTest, ReleasingACategoryAsksForConfirmationOnly)
{
    setCode();
    // The quote in the name checks that storage and messages keep it as it is.
    holder->setControlled(CatalogueKind::series, QStringLiteral("a\"b"), true);
    runTask(releaseCategory(screen({}, {false}), holder.get(), CatalogueKind::series, QStringLiteral("a\"b")));
    EXPECT_TRUE(controlledCategoriesOf(CatalogueKind::series, QStringLiteral("p1"))->contains(QStringLiteral("a\"b")));

    runTask(releaseCategory(screen({}, {true}), holder.get(), CatalogueKind::series, QStringLiteral("a\"b")));
    // Covers both runs, as the log was not emptied: releasing asks for no code although one is
    // set.
    EXPECT_TRUE(log->pads.isEmpty());
    EXPECT_TRUE(controlledCategoriesOf(CatalogueKind::series, QStringLiteral("p1"))->isEmpty());
    // Releasing the last category of a kind removes its key instead of storing an empty list.
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("parental_controlled_series_p1")));
    EXPECT_EQ(log->confirmations.last(),
              QStringLiteral("Release this category?|“a\"b” will be visible again in the normal lists.|Release"));
    EXPECT_EQ(log->notices, QStringList{"“a\"b” is visible again."});
}

TEST_F(ParentalFlowTest, ControllingTwiceRaisesTheRevisionOnce)
{
    // No code is set in this test: the holder accepts the change without one, and asking for it is
    // left to the flows. The result tells whether anything changed.
    EXPECT_TRUE(holder->setControlled(CatalogueKind::movies, QStringLiteral("Drama"), true));
    EXPECT_FALSE(holder->setControlled(CatalogueKind::movies, QStringLiteral("Drama"), true));
    EXPECT_EQ(holder->revision(), 1);
    EXPECT_EQ(films.refreshes, 1);
    EXPECT_EQ(prefs.getStringList(QStringLiteral("parental_controlled_movies_p1")), QStringList{"Drama"});

    // Without a playlist key nothing changes.
    channels.key.reset();
    // The films holder still has its key p1, yet a film category is refused, so the playlist key
    // is taken from the channels holder.
    EXPECT_FALSE(holder->setControlled(CatalogueKind::movies, QStringLiteral("Comedy"), true));
    EXPECT_EQ(holder->revision(), 1);
}

TEST_F(ParentalFlowTest, FilmListsDropASelectionThatBecameHidden)
{
    setCode();
    activate({"p1"});
    const struct {
        const char *selected;
        bool cleared;
    } cases[] = {{"Drama", true}, {"Comedy", false}};
    for (const auto &c : cases) {
        // Starts the round with no controlled category, then sets a code again so that the flow
        // below needs no pad.
        runTask(holder->removeCode());
        setCode();
        bool cleared = false;
        // The three callbacks read the selected category, tell whether it is hidden, and clear it.
        // With Drama put under control, a selected Drama is cleared and a selected Comedy stays.
        // They capture locals by reference, which holds because runTask ends the flow within the
        // round.
        CategorySelection selection{
            [&] { return std::optional<QString>(QString::fromUtf8(c.selected)); },
            [](const QString &category) { return controlledFilmCategories()->contains(category); },
            [&] { cleared = true; }};
        runTask(putFilmCategoryUnderControl(screen({}), holder.get(), QStringLiteral("Drama"), selection));
        EXPECT_EQ(cleared, c.cleared) << c.selected;
    }
}
