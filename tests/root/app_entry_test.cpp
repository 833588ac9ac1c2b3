#include "root/app_entry.h"
#include "root/app_root_state.h"
#include "root/startup.h"
#include "support/async.h"
#include "support/temp_dir.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

QQuickWindow *shownMainWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isVisible())
            return quick;
    }
    return nullptr;
}

} // namespace

// Whatever a test leaves, its run ends with it: nothing of it runs on in the next test.
class AppEntry : public telvora::test::TempDirTest {
protected:
    void TearDown() override { appEnd(); }
};

TEST_F(AppEntry, ShowsTheTelvoraWindowOnceTheRootIsReady)
{
    ASSERT_EQ(shownMainWindow(), nullptr);
    QString failure;
    appMain({QStringLiteral("--ignored")}, [&failure](const QString &reason) { failure = reason; });
    ASSERT_TRUE(telvora::test::pumpUntil([] { return shownMainWindow() != nullptr; }));
    QQuickWindow *window = shownMainWindow();
    EXPECT_EQ(window->title(), QStringLiteral("Telvora"));
    EXPECT_EQ(window->width(), 1280);
    EXPECT_EQ(window->height(), 720);
    EXPECT_EQ(window->x(), 10);
    EXPECT_EQ(window->y(), 10);
    EXPECT_EQ(failure, QString());
}

// A run ended in the process (as the next test's starts) leaves no root, holder or window that
// would still answer the catalogue's and the playlists' events, and a new run over the same
// folder starts rather than finding the folder locked.
TEST_F(AppEntry, AnEndedRunLeavesNothingAliveAndTheNextRunStarts)
{
    for (const char *run : {"first run", "second run"}) {
        SCOPED_TRACE(run);
        QString failure;
        appMain({}, [&failure](const QString &reason) { failure = reason; });
        ASSERT_TRUE(telvora::test::pumpUntil([] { return shownMainWindow() != nullptr && appRootState() != nullptr; }));
        EXPECT_EQ(failure, QString());
        EXPECT_EQ(shownMainWindow()->title(), QStringLiteral("Telvora"));
        const QPointer<AppRootState> root = appRootState();
        const QList<QPointer<QObject>> made = {root.data(), root->auth(), root->channels(), root->films(),
                                               root->series(), root->parental(), root->navigator(),
                                               shownMainWindow()};

        appEnd();
        EXPECT_EQ(appRootState(), nullptr);
        for (const QPointer<QObject> &object : made)
            EXPECT_TRUE(object.isNull()) << "still alive: " << object->metaObject()->className();
        EXPECT_EQ(shownMainWindow(), nullptr);
    }
}
