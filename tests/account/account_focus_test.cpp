/*
 * Drives the sign-in and sign-up pages as a user with a keyboard or a television remote would, in
 * a real window with the application's focus handling around them. The show helper builds the
 * route table, the navigator and the QML window; a test then sends keys and checks which named
 * item holds the focus, what the stack contains and what reached the fake service. Window, engine
 * and navigator depend on one another and must be taken down in that order, also between two
 * rounds of a loop. Device flags, launcher and quit confirmation are process-wide and are reset
 * after each test.
 */
#include "account/account_config.h"
#include "account/auth_holder.h"
#include "account_fixture.h"
#include "base/platform_services.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/focus/focus_highlight_mode.h"
#include "shell/navigation/app_routes.h"
#include "shell/navigation/quit_guard.h"
#include "shell/qml_modules.h"
#include "shell/theme.h"
#include "shell/ui/display_elements.h"
#include "shell/ui/notice_center.h"

#include "support/qml_scene.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace telvora::test {
namespace {

// The account pages in the application's frame (traversal, the text fields' remote keys, the
// focus keeper, the navigator's stack), driven by keys only.
class AccountFocus : public AccountAppTest {
protected:
    // English is chosen because the tests compare English texts and addresses with lang=en. Focus
    // highlighting is set to its keyboard form, so that a highlight can be checked before any key
    // has been pressed.
    void SetUp() override
    {
        AccountAppTest::SetUp();
        language.choose(QStringLiteral("en"));
        FocusHighlightMode::registerGlobal();
        FocusHighlightMode::instance().setTraditional(true);
    }
    void TearDown() override
    {
        // The window goes first, since its items use the engine and the navigator. The navigator
        // is absent when a test ends before calling show, hence the check.
        object.reset();
        engine.reset();
        if (navigator)
            navigator->clear();
        navigator.reset();
        setDeviceFlagsForTests({});
        setQuitConfirmationForTests(std::nullopt);
        setExternalLauncherForTests({});
        AccountAppTest::TearDown();
    }

    // The frame around the navigator, its first route shown.
    void show(const QString &first)
    {
        // The table names the QML file for each route. The two sign-in pages also receive the
        // fixture's holder as a property; the forgotten password page gets none.
        auto table = std::make_shared<AppRouteTable>();
        const QVariantMap withAuth{{QStringLiteral("auth"), QVariant::fromValue<QObject *>(&auth)}};
        const auto screen = [](const char *file) { return qmlModuleFile(QStringLiteral("Account"), QString::fromLatin1(file)); };
        table->setScreen(routes::signIn, {screen("SignInScreen.qml"), RouteKind::standard, withAuth});
        table->setScreen(routes::signUp, {screen("SignUpScreen.qml"), RouteKind::standard, withAuth});
        table->setScreen(routes::forgotPassword, {screen("ForgotPasswordScreen.qml"), RouteKind::standard, {}});
        navigator = std::make_unique<Navigator>(table);
        navigator->start(first);

        engine = std::make_unique<QQmlEngine>();
        // Set before the window is created, because the QML below refers to this name as soon as
        // it loads.
        engine->rootContext()->setContextProperty(QStringLiteral("testNavigator"), navigator.get());
        QQmlComponent component(engine.get());
        // Qt Quick offers an unhandled key to the focused item's parents, from the inside out, so
        // the nesting of these wrappers is part of what is tested. Changing it can change which of
        // them handles an arrow or a remote key.
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            import Telvora.Shell
            Window {
                width: 1000; height: 800; visible: true
                color: App.theme.background
                TvTraversalPolicy {
                    anchors.fill: parent
                    TextFieldRemoteKeys {
                        anchors.fill: parent
                        FocusKeeper {
                            anchors.fill: parent
                            NavigatorView { anchors.fill: parent; navigator: testNavigator }
                        }
                    }
                }
            }
        )", QUrl(QStringLiteral("qrc:/account-focus-test.qml")));
        object.reset(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        // A plain pointer into the object above, which remains the owner.
        window = qobject_cast<QQuickWindow *>(object.get());
        window->requestActivate();
        // Key events reach an item only in an active window, so the first key must wait until the
        // window is active and on screen.
        ASSERT_TRUE(pumpUntil([&] { return window->isActive() && window->isExposed(); }));
    }

    // Looks among visible items, so a null result can mean that the item exists but is hidden.
    // Callers that read a property must be sure it is showing.
    QQuickItem *item(const char *name) const { return visibleQuickItem(window->contentItem(), QString::fromLatin1(name)); }
    // The focus is on the named item or inside it (a field's input).
    bool focusIn(const char *name) const
    {
        QQuickItem *target = item(name);
        // Climbs from the focused item to the root. An unknown name gives no target, which ends
        // the loop at once with false.
        for (QQuickItem *p = window->activeFocusItem(); p && target; p = p->parentItem()) {
            if (p == target)
                return true;
        }
        return false;
    }
    // Names from the focused item outwards, for failure messages: "a<b" means that a lies inside
    // b. Items without a name are left out.
    QString focusPath() const
    {
        QStringList names;
        for (QQuickItem *p = window->activeFocusItem(); p; p = p->parentItem()) {
            if (!p->objectName().isEmpty())
                names << p->objectName();
        }
        return names.join(QLatin1Char('<'));
    }
    void key(Qt::Key k) { QTest::keyClick(window, k); }
    // Clicks one key per character through its Latin-1 value, so the texts typed in these tests
    // are plain ASCII.
    void keys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
    QString fieldText(const char *name) const { return item(name)->property("text").toString(); }
    // The window's picture, when pictures are asked for.
    void shot(const QString &name) const
    {
        // Without the variable nothing is saved and the wait below is skipped, which keeps
        // ordinary runs quick.
        const QByteArray dir = qgetenv("TELVORA_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(400); // the page's fade-in
        window->grabWindow().save(QString::fromUtf8(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Shown texts that do not fit their box, or lie outside the window.
    QStringList cutTexts(QQuickItem *root) const
    {
        QStringList cut;
        // Returns before looking at the children, because a hidden or fully transparent parent
        // hides them too, while their own opacity may still read 1.
        if (!root->isVisible() || root->opacity() == 0)
            return cut;
        const QString text = root->property("text").toString();
        if (root->inherits("QQuickText") && !text.isEmpty()) {
            const QRectF box = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
            // Half a pixel is allowed for fractional sizes: in a box 100 wide, content of 100.4
            // fits and 100.6 does not. Truncation is checked separately, since a shortened text
            // can lie well within its box.
            const bool fits = root->property("contentWidth").toReal() <= root->width() + 0.5
                              && root->property("contentHeight").toReal() <= root->height() + 0.5
                              && !root->property("truncated").toBool();
            // Compares the left and right sides with the window. A text below the bottom edge is
            // not reported.
            if (!fits || box.right() > window->width() + 0.5 || box.left() < -0.5)
                cut << text;
        }
        for (QQuickItem *child : root->childItems())
            cut << cutTexts(child);
        return cut;
    }

    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> object;
    // Belongs to object, so it is valid from show until object is reset.
    QQuickWindow *window = nullptr;
};

} // namespace

// Every part of the sign-in page is reached with the arrows; OK presses buttons and links;
// Escape closes the sign-up page and the focus comes back where it was.
TEST_F(AccountFocus, SignInIsUsableWithArrowsOkAndEscape)
{
    answer("/login", HttpAnswer::json(R"({"success":true,"data":{"user":{"id":7,"name":"Zoé","email":"zoe@example.org"},"token":"t"}})"));
    show(routes::signIn);
    // No key has been sent yet: the page has to put the focus on the e-mail field by itself.
    ASSERT_TRUE(pumpUntil([&] { return focusIn("emailField"); })) << focusPath().toStdString();
    keys(QStringLiteral("zoe@example.org"));
    key(Qt::Key_Up);
    EXPECT_TRUE(focusIn("googleButton")) << focusPath().toStdString();
    key(Qt::Key_Down);
    EXPECT_TRUE(focusIn("emailField")) << focusPath().toStdString();
    key(Qt::Key_Down);
    EXPECT_TRUE(focusIn("passwordField")) << focusPath().toStdString();
    keys(QStringLiteral("open sesame"));
    // The eye comes after the text; OK on it shows the password.
    key(Qt::Key_Tab);
    EXPECT_TRUE(focusIn("eyeButton")) << focusPath().toStdString();
    // Select is the OK key of a remote; the buttons below are pressed with Return, so both keys
    // are covered.
    key(Qt::Key_Select);
    EXPECT_EQ(item("passwordField")->property("obscure").toBool(), false);
    key(Qt::Key_Down);
    EXPECT_TRUE(focusIn("forgotButton")) << focusPath().toStdString();
    key(Qt::Key_Down);
    EXPECT_TRUE(focusIn("submitButton")) << focusPath().toStdString();
    key(Qt::Key_Down);
    EXPECT_TRUE(focusIn("bottomLink")) << focusPath().toStdString();
    EXPECT_TRUE(item("bottomLink")->property("highlightShown").toBool());

    key(Qt::Key_Return);
    ASSERT_EQ(navigator->routeNames(), QStringList({routes::signIn, routes::signUp}));
    ASSERT_TRUE(pumpUntil([&] { return focusIn("nameField"); })) << focusPath().toStdString();
    // The focus must come back to the link that opened the page, and not to the field a fresh page
    // starts on. The typed address must have survived as well.
    key(Qt::Key_Escape);
    ASSERT_EQ(navigator->routeNames(), QStringList({routes::signIn}));
    ASSERT_TRUE(pumpUntil([&] { return focusIn("bottomLink"); })) << focusPath().toStdString();
    EXPECT_EQ(fieldText("emailField"), QStringLiteral("zoe@example.org"));

    key(Qt::Key_Up);
    EXPECT_TRUE(focusIn("submitButton")) << focusPath().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(server.waitForRequests("/api/v1/login", 1));
    // Holds what was typed with the keys, which shows that moving through the page with arrows
    // left both texts unchanged.
    EXPECT_EQ(requests("/login").first().body, QByteArray(R"({"email":"zoe@example.org","password":"open sesame"})"));
}

// The terms box by OK; on television the two pages have buttons of their own under it, which
// the inline links cannot give the remote. The keyboard's action of a field moves the focus
// once, on every device.
TEST_F(AccountFocus, SignUpTermsAndTheTelevisionLinksByKeys)
{
    for (const bool tv : {false, true}) {
        SCOPED_TRACE(tv ? "television" : "desktop");
        DeviceFlags flags;
        flags.isTvDevice = tv;
        // Set before show, so that the pages are built for the right device.
        setDeviceFlagsForTests(flags);
        std::vector<QString> opened;
        // Records the addresses instead of opening a browser. It refers to this round's list, so
        // the next round installs its own and the launcher is cleared after the loop.
        setExternalLauncherForTests([&](const QUrl &url) {
            opened.push_back(url.toString());
            return true;
        });
        show(routes::signIn);
        navigator->pushNamedRoute(routes::signUp);
        ASSERT_TRUE(pumpUntil([&] { return focusIn("nameField"); })) << focusPath().toStdString();
        keys(QStringLiteral("Zoe"));
        key(Qt::Key_Return);
        EXPECT_TRUE(focusIn("emailField")) << focusPath().toStdString();
        key(Qt::Key_Down);
        EXPECT_TRUE(focusIn("passwordField")) << focusPath().toStdString();
        key(Qt::Key_Down);
        EXPECT_TRUE(focusIn("confirmField")) << focusPath().toStdString();
        key(Qt::Key_Down);
        ASSERT_TRUE(focusIn("termsRow")) << focusPath().toStdString();
        // Ticks the box without opening a link: the accent colour shows the tick, and the list of
        // opened addresses stays empty.
        key(Qt::Key_Select);
        EXPECT_EQ(item("termsBox")->property("color").value<QColor>(), app.theme()->accent());
        EXPECT_TRUE(opened.empty());

        // The inline links take no focus: once the keys reached the row, both pages have
        // buttons, on a desktop as on television.
        ASSERT_TRUE(item("tvLinks") != nullptr);
        // The buttons have only just appeared. Frames are awaited so that they have their places
        // before Down moves towards them.
        ASSERT_TRUE(waitForFrames(window));
        key(Qt::Key_Down);
        EXPECT_TRUE(focusIn("tvTermsButton")) << focusPath().toStdString();
        key(Qt::Key_Right);
        EXPECT_TRUE(focusIn("tvPrivacyButton")) << focusPath().toStdString();
        key(Qt::Key_Select);
        key(Qt::Key_Left);
        key(Qt::Key_Return);
        // Privacy comes first because its button was pressed first, with Select; the terms
        // followed with Return after a step to the left.
        EXPECT_EQ(opened, std::vector<QString>({accountWebOrigin() + QStringLiteral("/politique-confidentialite?lang=en"),
                                                accountWebOrigin() + QStringLiteral("/conditions-utilisation?lang=en")}));
        key(Qt::Key_Down);
        EXPECT_TRUE(focusIn("submitButton")) << focusPath().toStdString();
        key(Qt::Key_Down);
        EXPECT_TRUE(focusIn("bottomLink")) << focusPath().toStdString();
        key(Qt::Key_Return);
        // The link goes back to the sign-in page already on the stack and does not add a second
        // one.
        EXPECT_EQ(navigator->routeNames(), QStringList({routes::signIn}));
        // show replaces the navigator, so the window and engine that use the old one have to be
        // gone before the next round.
        object.reset();
        engine.reset();
    }

    // A pointer on the row adds nothing: its links are under the pointer already.
    setExternalLauncherForTests({});
    setDeviceFlagsForTests(DeviceFlags{});
    show(routes::signIn);
    navigator->pushNamedRoute(routes::signUp);
    ASSERT_TRUE(pumpUntil([&] { return item("termsBox") != nullptr; }));
    QQuickItem *box = item("termsBox");
    // Clicks the middle of the box; its own coordinates are first mapped to the window's, which
    // the test function expects.
    QTest::mouseClick(window, Qt::LeftButton, {}, box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint());
    EXPECT_EQ(item("termsBox")->property("color").value<QColor>(), app.theme()->accent());
    // The television buttons answer to keys reaching the row, so a tick by mouse leaves them
    // hidden.
    EXPECT_EQ(item("tvLinks"), nullptr);
    // The highlight mode is one object for the whole process, and the mouse click may have changed
    // it.
    FocusHighlightMode::instance().setTraditional(true);
}

// Back on the sign-in page at the root asks whether to quit where the build confirms quitting
// (once, "Cancel" focused so that OK keeps the application); elsewhere it behaves as on any
// page. The sign-up page above it has no guard.
TEST_F(AccountFocus, BackOnTheSignInPageGoesThroughTheQuitGuard)
{
    for (const bool confirming : {false, true}) {
        SCOPED_TRACE(confirming ? "confirming" : "not confirming");
        setQuitConfirmationForTests(confirming);
        show(routes::signIn);
        ASSERT_TRUE(pumpUntil([&] { return focusIn("emailField"); }));
        key(Qt::Key_Escape);
        if (confirming) {
            // The question is a route of its own, so the stack holds sign-in and the dialog.
            ASSERT_EQ(navigator->depth(), 2);
            ASSERT_TRUE(pumpUntil([&] { return focusIn("cancelButton"); })) << focusPath().toStdString();
            EXPECT_EQ(navigator->top()->arguments().value(QStringLiteral("title")).toString(), QStringLiteral("Quit Telvora?"));
            EXPECT_TRUE(quitDialogShowing());
            // Cancel has the focus, so a second quick press keeps the application running and
            // returns to the page.
            key(Qt::Key_Return);
            ASSERT_TRUE(pumpUntil([] { return !quitDialogShowing(); }));
        }
        // Holds in both rounds: Back never removes the root page, with or without the question.
        EXPECT_EQ(navigator->routeNames(), QStringList({routes::signIn}));
        ASSERT_TRUE(pumpUntil([&] { return focusIn("emailField"); })) << focusPath().toStdString();

        navigator->pushNamedRoute(routes::signUp);
        ASSERT_TRUE(pumpUntil([&] { return focusIn("nameField"); }));
        key(Qt::Key_Escape);
        EXPECT_EQ(navigator->routeNames(), QStringList({routes::signIn}));
        EXPECT_FALSE(quitDialogShowing());
        object.reset();
        engine.reset();
        // Empties the stack as well, so that the next round starts with no route of this one.
        navigator->clear();
    }
}

// Both entry pages, in both languages, on a narrow and a wide window: every text fits its box
// and the window.
TEST_F(AccountFocus, EntryPagesFitInBothLanguages)
{
    for (const char *code : {"en", "fr"}) {
        language.choose(QString::fromLatin1(code));
        for (const int width : {420, 1000}) {
            SCOPED_TRACE(std::string(code) + " " + std::to_string(width));
            show(routes::signIn);
            window->resize(width, 800);
            // A resize takes effect later, so the panel must report the new width before texts are
            // measured. Otherwise the 420 round could be checked with the layout for 1000.
            ASSERT_TRUE(pumpUntil([&] { return focusIn("emailField") && item("signInPanel")->width() == width; }));
            EXPECT_EQ(cutTexts(window->contentItem()), QStringList());
            if (width == 1000)
                shot(QStringLiteral("sign-in-") + QLatin1String(code));
            navigator->pushNamedRoute(routes::signUp);
            ASSERT_TRUE(pumpUntil([&] { return focusIn("nameField"); }));
            key(Qt::Key_Down);
            EXPECT_EQ(cutTexts(window->contentItem()), QStringList());
            if (width == 1000)
                shot(QStringLiteral("sign-up-") + QLatin1String(code));
            // Taken down for the next width or language, window before engine, as in TearDown.
            object.reset();
            engine.reset();
        }
    }
}

} // namespace telvora::test
