/*
 * Runs the parental dialogs in a real window, with the navigator's stack drawn by QML and input
 * sent as key presses and mouse clicks. A test starts a flow, waits for its pad to appear, types
 * or taps, then checks the texts, the dots, the depth of the navigator and the result. Flows
 * started with askForPin give their answer through a task that is awaited last; those started on
 * the dialogs object report through signals. Opening and closing need the event loop, so such
 * changes are waited for with pumpUntil.
 */
#include "library/controlled_categories.h"
#include "library/navigator_parental_dialogs.h"
#include "library/pin_pad_controller.h"
#include "library_fixture.h"
#include "parental_fakes.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/navigation/app_routes.h"
#include "shell/theme.h"
#include "shell/ui/notice_center.h"

#include "support/qml_scene.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::pumpUntil;
using telvora::test::runTask;
using telvora::test::visibleQuickItem;

namespace {

const QString kCode = QStringLiteral("2468");

// The whole window: the navigator's stack as the application renders it, a settings page at
// the bottom, and the parental dialogs of that page.
class ParentalPadScreenTest : public telvora::test::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(loadAppFonts());
        clearControlledCategoryCache();
        notices().hideCurrent();
        mode = std::make_unique<ThemeModeHolder>(prefs);
        language = std::make_unique<LanguageHolder>(prefs);
        // Fixes the language, so that the English texts expected by the tests do not depend on a
        // default.
        language->choose(QStringLiteral("en"));
        app.setThemeModeHolder(mode.get());
        app.setLanguageHolder(language.get());
        // Must come before the scene is created, because its QML reads App.theme.
        App::install(&app);
        navigator = std::make_unique<Navigator>(std::make_shared<AppRouteTable>());
        navigator->start(routes::settings);
        // Without film and series holders, the channels holder alone stands behind the parental
        // holder.
        holder = std::make_unique<ParentalHolder>(&channels, nullptr, nullptr);
        // Tied to the route now on top, the settings page, so these dialogs count as belonging to
        // that page.
        dialogs = new NavigatorParentalDialogs(navigator.get(), navigator->top(), holder.get());

        engine = std::make_unique<QQmlEngine>();
        // The scene binds to this name when it is created, so the property has to exist before
        // that.
        engine->rootContext()->setContextProperty(QStringLiteral("testNavigator"), navigator.get());
        QQmlComponent component(engine.get());
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            import Telvora.Shell
            Window {
                width: 480; height: 640; visible: true
                color: App.theme.background
                NavigatorView {
                    anchors.fill: parent
                    navigator: testNavigator
                }
            }
        )", QUrl(QStringLiteral("qrc:/pad-test.qml")));
        object.reset(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow *>(object.get());
        window->requestActivate();
        // Items get active focus only in an active window, and padShown waits for exactly that.
        ASSERT_TRUE(pumpUntil([&] { return window->isActive(); }));
    }
    void TearDown() override
    {
        // Undoes SetUp from the user inwards. The dialogs go while the navigator and the holder
        // they point to still exist, the scene before its engine, and both before the navigator
        // the QML refers to. The application is uninstalled before the language and theme holders,
        // to which it keeps plain pointers. Deleting is harmless if the dialogs are already gone,
        // as the pointer is then null.
        delete dialogs.data();
        object.reset();
        engine.reset();
        navigator->clear();
        navigator.reset();
        App::install(nullptr);
        holder.reset();
        language.reset();
        mode.reset();
        clearControlledCategoryCache();
        notices().hideCurrent();
        LibraryTest::TearDown();
    }

    // Gives null when no visible item has the name, which the tests also use to see that a pad has
    // gone.
    QQuickItem *item(const QString &name) const { return visibleQuickItem(window->contentItem(), name); }
    // Waits for a pad with this title, its key 5 focused.
    bool padShown(const QString &title)
    {
        return pumpUntil([&] {
            // Two pads in a row use the same item names, so the title tells the new one from the
            // old. Focus on key 5 shows that typed keys will reach it. Either item may be missing
            // while the pad opens, hence the null checks.
            QQuickItem *five = item(QStringLiteral("pin-5"));
            QQuickItem *heading = item(QStringLiteral("pinTitle"));
            return five && five->hasActiveFocus() && heading && heading->property("text").toString() == title;
        });
    }
    void type(const QString &digits, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Adds the digit's value to the key code of 0, so a 7 becomes Key_7; the text must hold
        // nothing but digits.
        for (const QChar c : digits)
            QTest::keyClick(window, Qt::Key(Qt::Key_0 + c.digitValue()), modifiers);
    }
    void key(Qt::Key k) { QTest::keyClick(window, k); }
    // Does not check for a missing item, so call it only while the named item is on display;
    // filledDots has the same condition.
    QString padText(const char *name) const { return item(QString::fromLatin1(name))->property("text").toString(); }
    int filledDots() const
    {
        int filled = 0;
        for (int i = 0; i < 4; ++i)
            filled += item(QStringLiteral("pin-dot-%1").arg(i))->property("filled").toBool() ? 1 : 0;
        return filled;
    }
    // A missing item counts as not focused.
    bool focused(const char *name) const
    {
        QQuickItem *found = item(QString::fromLatin1(name));
        return found && found->hasActiveFocus();
    }
    void shoot(const QString &file)
    {
        // The picture is taken even when no directory is set, so the window must at least be able
        // to render; saving it is the optional part.
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        if (const QByteArray dir = qgetenv("TELVORA_SHOT_DIR"); !dir.isEmpty())
            image.save(QString::fromUtf8(dir) + QLatin1Char('/') + file);
    }

    test::FakeListHolder channels;
    std::unique_ptr<ThemeModeHolder> mode;
    std::unique_ptr<LanguageHolder> language;
    App app;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<ParentalHolder> holder;
    // Becomes null by itself when the object is deleted.
    QPointer<NavigatorParentalDialogs> dialogs;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> object;
    // Points to the root object owned by object, so it is not deleted on its own.
    QQuickWindow *window = nullptr;
};

} // namespace

// Digits of the main row and of the keypad, Backspace, the verify messages; the accepted code
// closes the pad and reaches the flow. Set TELVORA_SHOT_DIR to keep the pictures.
TEST_F(ParentalPadScreenTest, VerifyingByKeyboardInBothLanguages)
{
    const struct {
        const char *language;
        const char *title;
        const char *subtitle;
        const char *wrong;
        const char *cancel;
        const char *erase;
        const char *shot;
    } cases[] = {
        {"en", "Parental code", "Enter your 4-digit code.", "Wrong code. 4 attempts left.", "Cancel", "Delete",
         "parental-pin-en.png"},
        {"fr", "Code parental", "Saisissez votre code à 4 chiffres.", "Code incorrect. Il reste 4 essais.", "Annuler",
         "Effacer", "parental-pin-fr.png"},
    };
    // Set once for both languages. Each round makes one wrong entry and both expect 4 attempts
    // left, so the right code at the end of the first round must have reset the count.
    ASSERT_TRUE(runTask(holder->setPin(kCode)));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        language->choose(QString::fromLatin1(c.language));
        // The flow is started here but not awaited, because the test has to type while it is
        // waiting for the code. The task is kept and awaited once the code is complete.
        auto asking = askForPin(dialogs, holder.get());
        ASSERT_TRUE(padShown(QString::fromUtf8(c.title)));
        EXPECT_EQ(padText("pinSubtitle"), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(padText("pin-cancel"), QString::fromUtf8(c.cancel));
        EXPECT_EQ(padText("pin-delete"), QString::fromUtf8(c.erase));
        // The settings page and the pad on top of it.
        EXPECT_EQ(navigator->depth(), 2);

        // The fourth digit submits the entry without a further key. A wrong code empties the dots
        // and leaves its message on the pad.
        type(QStringLiteral("1357"));
        EXPECT_EQ(padText("pinError"), QString::fromUtf8(c.wrong));
        EXPECT_EQ(filledDots(), 0);
        shoot(QString::fromLatin1(c.shot));
        // Digits of the keypad count like those of the main row, and typing again takes the error
        // message away.
        type(QStringLiteral("24"), Qt::KeypadModifier);
        EXPECT_EQ(filledDots(), 2);
        EXPECT_EQ(padText("pinError"), QString());
        // Leaves the 2, so the three digits typed next complete 2468.
        key(Qt::Key_Backspace);
        EXPECT_EQ(filledDots(), 1);
        type(QStringLiteral("468"));
        EXPECT_TRUE(runTask(std::move(asking)));
        EXPECT_TRUE(pumpUntil([&] { return navigator->depth() == 1 && !item(QStringLiteral("pin-5")); }));
    }
}

// A remote moves focus with the arrows and presses the focused key with OK; the cancel key
// gives the flow a cancelled answer.
TEST_F(ParentalPadScreenTest, RemoteArrowsAndCancel)
{
    ASSERT_TRUE(runTask(holder->setPin(kCode)));
    auto asking = askForPin(dialogs, holder.get());
    ASSERT_TRUE(padShown(QStringLiteral("Parental code")));
    // The pad opens with key 5 focused, so one step right gives 6.
    key(Qt::Key_Right);
    EXPECT_TRUE(focused("pin-6"));
    key(Qt::Key_Return);
    EXPECT_EQ(filledDots(), 1);
    key(Qt::Key_Right); // the edge of the row
    EXPECT_TRUE(focused("pin-6"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // Two steps down from 6 reach the delete key, at the right end of the bottom row; cancel is at
    // its left end with one key between them.
    EXPECT_TRUE(focused("pin-delete"));
    // Enter presses the focused key just as Return does, here removing the single digit entered.
    key(Qt::Key_Enter);
    EXPECT_EQ(filledDots(), 0);
    key(Qt::Key_Left);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_TRUE(focused("pin-5"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Left);
    EXPECT_TRUE(focused("pin-cancel"));
    key(Qt::Key_Return);
    EXPECT_FALSE(runTask(std::move(asking)));
    EXPECT_TRUE(pumpUntil([&] { return navigator->depth() == 1; }));
    // Giving up is not a wrong entry, so it brings the lock no closer.
    EXPECT_EQ(holder->lockRecord().failures, 0);
}

// Escape, a tap on the cancel key and a tap outside: the pad is not closed by a tap outside.
TEST_F(ParentalPadScreenTest, EscapeAndTapsCancelButTheBarrierDoesNot)
{
    ASSERT_TRUE(runTask(holder->setPin(kCode)));
    auto byEscape = askForPin(dialogs, holder.get());
    ASSERT_TRUE(padShown(QStringLiteral("Parental code")));
    key(Qt::Key_Escape);
    EXPECT_FALSE(runTask(std::move(byEscape)));

    auto byTap = askForPin(dialogs, holder.get());
    // The tap below needs no keyboard focus, so waiting for the cancel key to be visible is
    // enough.
    ASSERT_TRUE(pumpUntil([&] { return navigator->depth() == 2 && item(QStringLiteral("pin-cancel")); }));
    // A point close to the corner of the 480 by 640 window, outside the pad.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // Lets a close caused by the tap take effect, if there were one, before the depth is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->depth(), 2);
    QQuickItem *cancel = item(QStringLiteral("pin-cancel"));
    ASSERT_TRUE(cancel);
    // Clicks are given in window coordinates, so the centre of the key is mapped to the scene
    // first.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    EXPECT_FALSE(runTask(std::move(byTap)));
}

// Setting a code from the settings entry point: a held digit key repeats into the first pad,
// the confirmation refuses a different code, and the notice follows.
TEST_F(ParentalPadScreenTest, SettingACodeWithKeyRepeat)
{
    // Attached before the flow starts, so that its end cannot be missed; setParentalCode gives the
    // test no task to await.
    QSignalSpy finished(dialogs.data(), &NavigatorParentalDialogs::flowFinished);
    dialogs->setParentalCode();
    ASSERT_TRUE(padShown(QStringLiteral("Set the parental code")));
    QTest::keyPress(window, Qt::Key_3);
    for (int i = 0; i < 6; ++i) {
        // Repeats are built by hand because the last argument marks them as such. The press and
        // its six repeats make seven threes: four fill the first pad and the other three must not
        // spill into the confirmation, whose dots are checked to be empty.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"), true);
        QCoreApplication::sendEvent(window, &repeat);
    }
    QTest::keyRelease(window, Qt::Key_3);
    ASSERT_TRUE(padShown(QStringLiteral("Confirm the code")));
    EXPECT_EQ(filledDots(), 0);
    type(QStringLiteral("3334"));
    EXPECT_EQ(padText("pinError"), QStringLiteral("The two codes don't match. Try again."));
    type(QStringLiteral("3333"));
    // The code and the notice are checked only after the flow has ended.
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 1; }));
    EXPECT_TRUE(holder->pinSet());
    EXPECT_TRUE(ParentalCodeStore().verifyPin(QStringLiteral("3333")));
    EXPECT_EQ(notices().text(), QStringLiteral("Parental code set."));
    EXPECT_TRUE(pumpUntil([&] { return navigator->depth() == 1; }));
}

// Removing the code: the pad, then the shared confirmation, then the notice.
TEST_F(ParentalPadScreenTest, RemovingTheCodeThroughTheConfirmation)
{
    ASSERT_TRUE(runTask(holder->setPin(kCode)));
    QSignalSpy finished(dialogs.data(), &NavigatorParentalDialogs::flowFinished);
    dialogs->removeParentalCode();
    ASSERT_TRUE(padShown(QStringLiteral("Parental code")));
    type(kCode);
    ASSERT_TRUE(pumpUntil([&] { return item(QStringLiteral("confirmButton")) != nullptr; }));
    // The pad has left the screen by the time the confirmation is shown, so the two never overlap
    // here.
    EXPECT_FALSE(item(QStringLiteral("pin-5")));
    QQuickItem *confirm = item(QStringLiteral("confirmButton"));
    shoot(QStringLiteral("parental-confirm-en.png"));
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Remove the parental code"));
    // Emits the button's signal by name, which needs neither its C++ type nor its position.
    QMetaObject::invokeMethod(confirm, "clicked");
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 1; }));
    EXPECT_FALSE(holder->pinSet());
    EXPECT_EQ(notices().text(), QStringLiteral("Parental code removed: the controlled categories are released."));
}

// The screen goes while its pad is open: its object is deleted, or its route is closed. The
// pad closes, the flow ends without a notice and without an answer signal.
TEST_F(ParentalPadScreenTest, ScreenGoneWhileThePadIsOpen)
{
    for (const bool deleteObject : {true, false}) {
        SCOPED_TRACE(deleteObject ? "object deleted" : "route closed");
        // Adds a second page above the settings, at index 1, and its pad then makes the depth 3.
        // No code is set in either round, so access starts by asking for a new one.
        navigator->pushNamedRoute(routes::controlled);
        auto *screen = new NavigatorParentalDialogs(navigator.get(), navigator->top(), holder.get());
        QSignalSpy answered(screen, &NavigatorParentalDialogs::accessAnswered);
        screen->ensureParentalAccess();
        ASSERT_TRUE(padShown(QStringLiteral("Set the parental code")));
        type(QStringLiteral("1111"));
        ASSERT_TRUE(padShown(QStringLiteral("Confirm the code")));
        // Leaves the confirmation half typed, so the flow is still waiting when its screen goes.
        type(QStringLiteral("11"));
        if (deleteObject) {
            delete screen;
            // Deleting the object closes its pad but not the page, so the depth falls from 3 to 2
            // and the page is popped separately.
            EXPECT_TRUE(pumpUntil([&] { return navigator->depth() == 2; }));
            navigator->pop();
        } else {
            // Takes away the page beneath the pad, and the pad has to go with it, which leaves the
            // settings alone. The dialogs object outlives its route here, so it can still be asked
            // whether it is shown.
            navigator->popRoute(navigator->routeAt(1));
            EXPECT_TRUE(pumpUntil([&] { return navigator->depth() == 1; }));
            EXPECT_FALSE(screen->isShown());
            EXPECT_TRUE(answered.isEmpty());
            delete screen;
        }
        EXPECT_TRUE(pumpUntil([&] { return !item(QStringLiteral("pin-5")); }));
        EXPECT_FALSE(holder->pinSet());
        EXPECT_FALSE(notices().showing());
    }
    EXPECT_EQ(navigator->depth(), 1);
}

// The lock-out on the pad: the fifth wrong entry shows the lock, even the right code is refused
// while it lasts, and after it the right code tapped on the keys is accepted.
TEST_F(ParentalPadScreenTest, LockOutOnThePadThenTappedCode)
{
    ASSERT_TRUE(runTask(holder->setPin(kCode)));
    auto asking = askForPin(dialogs, holder.get());
    ASSERT_TRUE(padShown(QStringLiteral("Parental code")));
    for (int i = 0; i < 4; ++i)
        type(QStringLiteral("0000"));
    // Four wrong entries out of five leave one, and the message uses the singular.
    EXPECT_EQ(padText("pinError"), QStringLiteral("Wrong code. 1 attempt left."));
    type(QStringLiteral("0000"));
    EXPECT_EQ(padText("pinError"), QStringLiteral("Too many attempts. Try again in 30 s."));
    // With 29.6 of the 30 seconds gone, 0.4 remain, and the message rounds them up to 1 s. The
    // fixture's clock is moved by hand, so the test does not really wait.
    clock.advanceMicros(29'600'000);
    type(kCode);
    EXPECT_EQ(padText("pinError"), QStringLiteral("Too many attempts. Try again in 1 s."));
    EXPECT_EQ(filledDots(), 0);
    // Brings the total to exactly 30 seconds, at which the lock is already over.
    clock.advanceMicros(400'000);
    for (const QChar digit : kCode) {
        // The keys are named after their digits, so 2 is found as pin-2. The four taps enter the
        // code without the keyboard.
        QQuickItem *keyItem = item(QStringLiteral("pin-") + digit);
        ASSERT_TRUE(keyItem);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          keyItem->mapToScene(QPointF(keyItem->width() / 2, keyItem->height() / 2)).toPoint());
    }
    EXPECT_TRUE(runTask(std::move(asking)));
}
