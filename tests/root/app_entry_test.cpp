#include "root/app_entry.h"
#include "support/async.h"
#include "support/temp_dir.h"

#include <QGuiApplication>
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

class AppEntry : public telvora::test::TempDirTest {};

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
