/*
 * Drives the screen context of the film and series pages over a real navigator: it opens player
 * pages, leaves them and asks the resume question. The context is bound to the settings route at
 * the bottom, so pages pushed later lie above its own. The first test reads the routes without
 * rendering; the second loads the QML view and answers by key and click. Completions are awaited
 * with pumpUntil, since they arrive through coroutines.
 */
#include "browse/navigator_vod_screen_context.h"
#include "vod_scene_fixture.h"

#include <QQmlContext>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// The navigator as the application renders it, a settings page at the bottom as the screen.
class NavigatorScreen : public VodSceneTest {
protected:
    void SetUp() override
    {
        VodSceneTest::SetUp();
        // The base set-up has started the navigator, so its top is the settings route here.
        context = std::make_unique<NavigatorVodScreenContext>(navigator.get(), navigator->top());
    }
    void TearDown() override
    {
        // The scene and the context both use the navigator, so they go before the base destroys
        // it.
        scene.reset();
        context.reset();
        VodSceneTest::TearDown();
    }
    bool showScene()
    {
        // The QML reads App.navigator, so it is set before the load.
        app.setNavigator(navigator.get());
        return scene.load("NavigatorView { anchors.fill: parent; navigator: App.navigator }", "import Telvora.Shell\n",
                          640, 480);
    }
    // The answer of a question started now, kept when it comes.
    QCoro::Task<void> askInto(std::optional<std::optional<bool>> &answer)
    {
        // The outer optional tells whether the question has ended, the inner one what was
        // answered. The coroutine writes into the caller's variable, which must therefore outlive
        // the question.
        auto asking = context->ask(resumeQuestionTexts(browseLocalizations(), 30 * kSecond));
        answer = co_await asking;
    }

    std::unique_ptr<NavigatorVodScreenContext> context;
};

} // namespace

TEST_F(NavigatorScreen, ThePlayerPagesArePushedWithTheirItemAndCompleteWhenClosed)
{
    const FilmPtr film = sourcedFilm("5", QStringLiteral("7"));
    bool closed = false;
    // Kept in a named variable because a coroutine lambda reads its captures from the lambda
    // object, which must still exist when it resumes.
    auto play = [&]() -> QCoro::Task<void> {
        auto opening = context->openFilmPlayer(film, 30 * kSecond);
        co_await opening;
        closed = true;
    };
    // Runs at once up to its await, so the page is already pushed on return.
    play();
    ASSERT_EQ(navigator->depth(), 2);
    Route *page = navigator->top();
    EXPECT_EQ(page->screen(), NavigatorVodScreenContext::filmPlayerScreen());
    EXPECT_EQ(page->arguments().value("film").value<FilmPtr>(), film);
    EXPECT_EQ(page->arguments().value("start").toLongLong(), 30 * kSecond);
    EXPECT_FALSE(closed);
    navigator->pop();
    ASSERT_TRUE(pumpUntil([&] { return closed; }));

    const SeriesInfo details = testSeriesInfo({2});
    context->openEpisodePlayer(testSeries(QStringLiteral("1")), details, details.episodes().at(1), std::nullopt);
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->top()->arguments().value("episode").value<SeriesEpisode>().id, QStringLiteral("s1e2"));
    // Without a start position the argument is absent, not 0.
    EXPECT_FALSE(navigator->top()->arguments().value("start").isValid());
    EXPECT_EQ(navigator->top()->arguments().value("details").value<SeriesInfo>().episodes().size(), 2u);
    // The episode page leaves by itself; the screen under it does not.
    NavigatorVodScreenContext episodePage(navigator.get(), navigator->top());
    // The context's own page lies under the episode page, so this call changes nothing; the next
    // one comes from the top page and pops it.
    context->leavePage();
    EXPECT_EQ(navigator->depth(), 2);
    episodePage.leavePage();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_FALSE(episodePage.isShown());
    EXPECT_TRUE(context->isShown());
}

TEST_F(NavigatorScreen, TheResumeQuestionFocusesResumeAndADismissalAnswersNothing)
{
    ASSERT_TRUE(showScene());
    const struct {
        const char *name;
        std::function<void()> act;
        std::optional<bool> answer;
    } cases[] = {
        {"the focused action", [&] { scene.key(Qt::Key_Space); }, true},
        {"Start over", [&] { scene.click(scene.item(QStringLiteral("declineButton"))); }, false},
        {"Escape", [&] { scene.key(Qt::Key_Escape); }, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<bool>> answer;
        askInto(answer);
        // Waits for focus and not just for the button, because Space goes to the focused item.
        ASSERT_TRUE(pumpUntil([&] {
            QQuickItem *accept = scene.item(QStringLiteral("acceptButton"));
            return accept && accept->hasActiveFocus();
        }));
        EXPECT_EQ(scene.item(QStringLiteral("acceptButton"))->property("text").toString(),
                  QStringLiteral("Resume at 00:30"));
        EXPECT_EQ(scene.item(QStringLiteral("declineButton"))->property("text").toString(), QStringLiteral("Start over"));
        // A picture is saved only when the variable names a folder; no check depends on it.
        if (const QByteArray dir = qgetenv("TELVORA_SHOT_DIR"); !dir.isEmpty())
            scene.window->grabWindow().save(QString::fromUtf8(dir) + QStringLiteral("/resume-question-en.png"));
        c.act();
        ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.answer);
        // The question sits on the navigator as well, so depth 1 shows that it has been closed.
        EXPECT_EQ(navigator->depth(), 1);
        scene.settle();
    }

    // The scene is not loaded again: the next question takes its texts from the language chosen
    // now.
    language->choose(QStringLiteral("fr"));
    std::optional<std::optional<bool>> answer;
    askInto(answer);
    ASSERT_TRUE(pumpUntil([&] { return scene.item(QStringLiteral("acceptButton")) != nullptr; }));
    EXPECT_EQ(scene.item(QStringLiteral("acceptButton"))->property("text").toString(), QStringLiteral("Reprendre à 00:30"));
    scene.settle();
    if (const QByteArray dir = qgetenv("TELVORA_SHOT_DIR"); !dir.isEmpty())
        scene.window->grabWindow().save(QString::fromUtf8(dir) + QStringLiteral("/resume-question-fr.png"));
    // Closed from outside (a back request): no answer.
    navigator->pop();
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}
