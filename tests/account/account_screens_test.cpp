/*
 * Loads the account pages' QML one at a time into a real window and drives them with simulated
 * keys and clicks, then checks the requests that reached the test server, the routes left in the
 * navigator and where items stand on screen. A test sets up the server answers it needs, puts a
 * route on the navigator and only then calls open(), since open() hands the top route to the page.
 * The input helpers act on the window open() made, so they need it first. Effects that arrive
 * through the event loop are awaited with pumpUntil or waitForRequests.
 */
#include "account/account_entry.h"
#include "account_fixture.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"
#include "shell/theme.h"
#include "shell/ui/display_elements.h"
#include "shell/ui/notice_center.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace telvora::test {
namespace {

// Answers both /login and /register: the user sits under data.user, with the token beside it
// rather than inside it.
QByteArray signedInAnswer()
{
    return R"({"success":true,"data":{"user":{"id":7,"name":"Zoé","email":"zoe@example.org"},"token":"tok-1"}})";
}

// One account page in a window, as the navigator shows it, driven by real keys and clicks.
class AccountScreens : public AccountAppTest {
protected:
    void SetUp() override
    {
        AccountAppTest::SetUp();
        // The tests compare French texts such as "Connexion", so the language must be set before a
        // page loads.
        language.choose(QStringLiteral("fr"));
    }
    void TearDown() override
    {
        // The page holds plain pointers to navigator and auth, so it has to go before the base
        // fixture takes its own state down.
        window.reset();
        AccountAppTest::TearDown();
    }

    // Shows `file` as the page of the navigator's top route.
    QObject *open(const char *file, QSize size = {1000, 900})
    {
        QQmlComponent component(&engine);
        // The wrapper window is compiled from this text; the URL passed with it only names the
        // source in error messages and serves as the base for relative names.
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            Window {
                visible: true
                property alias screen: loader.item
                function open(url, properties) { loader.setSource(url, properties) }
                Loader { id: loader; anchors.fill: parent; focus: true }
            }
        )", QUrl(QStringLiteral("qrc:/account-screens-test.qml")));
        // The caller owns what create() returns. The cast gives null when compilation failed or
        // the root is not a window, and a second open() destroys the earlier window here.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        window->resize(size);
        // Passed through Loader.setSource so that the page has these values from its creation,
        // before its own bindings and handlers could miss them.
        const QVariantMap properties{{QStringLiteral("route"), QVariant::fromValue<QObject *>(navigator.top())},
                                     {QStringLiteral("navigator"), QVariant::fromValue<QObject *>(&navigator)},
                                     {QStringLiteral("auth"), QVariant::fromValue<QObject *>(&auth)}};
        // Untyped parameters of a QML function appear as QVariant to the meta-object system, so
        // both arguments must be wrapped or the call finds no match.
        QMetaObject::invokeMethod(window.get(), "open",
                                  Q_ARG(QVariant, qmlModuleFile(QStringLiteral("Account"), QString::fromLatin1(file))),
                                  Q_ARG(QVariant, properties));
        QObject *screen = window->property("screen").value<QObject *>();
        EXPECT_TRUE(screen) << "the page did not load";
        // Keys and clicks are sent only once the window is exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return screen;
    }

    // Looks the item up by objectName at any depth. gtest's ASSERT macros need a void function, so
    // a missing name is recorded as a failure and null is still returned to the caller.
    QQuickItem *item(QObject *screen, const char *name)
    {
        auto *found = screen->findChild<QQuickItem *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    void click(QQuickItem *target, QPointF at = {-1, -1})
    {
        // A negative x stands for the item's centre: a 200 × 40 item is clicked at (100, 20) in
        // its own coordinates, which are then mapped to the scene.
        const QPointF local = at.x() < 0 ? QPointF(target->width() / 2, target->height() / 2) : at;
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, target->mapToScene(local).toPoint());
    }
    // Types ASCII text key by key into the focused item.
    void keys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
    }
    // Clicks into a field and types.
    void type(QObject *screen, const char *field, const QString &text)
    {
        auto *input = item(screen, field)->property("input").value<QQuickItem *>();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(input);
        click(input);
        // Nothing is cleared first: typing "8" into a field that holds "1234567" makes it eight
        // characters long.
        keys(text);
    }

    // Members are destroyed in reverse order, so the navigator outlives the engine and the window
    // whose page points to it.
    Navigator navigator{std::make_shared<AppRouteTable>()};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(AccountScreens, SignInWithTheKeyboardSendsOneRequestAndShowsTheBusyButton)
{
    HttpGate gate;
    // The held answer keeps the sign-in under way until gate.release(), which gives the test time
    // to look at the busy page.
    answer("/login", HttpAnswer::json(signedInAnswer()).heldBy(gate));
    navigator.start(routes::signIn);
    QObject *screen = open("SignInScreen.qml");
    EXPECT_EQ(item(screen, "pageTitle")->property("text").toString(), QStringLiteral("Connexion"));

    type(screen, "emailField", QStringLiteral(" zoe@example.org "));
    QTest::keyClick(window.get(), Qt::Key_Return); // next: the password field
    keys(QStringLiteral("open sesame"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    // Once the request has arrived and its answer is held, the page stays busy, so the checks
    // below do not race with the reply.
    ASSERT_TRUE(server.waitForRequests("/api/v1/login", 1));
    EXPECT_FALSE(item(screen, "submitButton")->isEnabled());
    EXPECT_TRUE(item(screen, "googleButton")->isEnabled());
    // Return and a click on the busy button must both be ignored; the count of one request after
    // the route change proves it.
    QTest::keyClick(window.get(), Qt::Key_Return);
    click(item(screen, "submitButton"));
    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return navigator.top()->name() == routes::init; }));
    ASSERT_EQ(requests("/login").size(), 1);
    // The whole body is compared: the blanks around the e-mail address are gone, while the one
    // inside the password stays.
    EXPECT_EQ(requests("/login").first().body, QByteArray(R"({"email":"zoe@example.org","password":"open sesame"})"));
}

TEST_F(AccountScreens, SignUpWaitsForTheTermsBoxThenCreatesTheAccount)
{
    answer("/register", HttpAnswer::json(signedInAnswer()));
    std::vector<QUrl> opened;
    // The replacement launcher records the URL and reports success. It refers to the local
    // `opened`, which is why the end of the test takes it out again.
    setExternalLauncherForTests([&](const QUrl &url) {
        opened.push_back(url);
        return true;
    });
    navigator.start(routes::signIn);
    navigator.pushNamedRoute(routes::signUp);
    QObject *screen = open("SignUpScreen.qml");
    type(screen, "nameField", QStringLiteral("Zoe"));
    type(screen, "emailField", QStringLiteral("zoe@example.org"));
    // Seven characters, one short of the minimum. Both fields match, so length is the only thing
    // wrong with the password.
    type(screen, "passwordField", QStringLiteral("1234567"));
    type(screen, "confirmField", QStringLiteral("1234567"));
    click(item(screen, "submitButton"));
    // The length hint stays under the field while the field shows its error.
    EXPECT_EQ(item(screen, "passwordField")->findChild<QQuickItem *>(QStringLiteral("fieldError"))->property("text").toString(),
              QStringLiteral("8 caractères minimum"));
    EXPECT_TRUE(item(screen, "passwordHint")->isVisible());
    // A corrected field loses its error at once, before the next submit.
    type(screen, "passwordField", QStringLiteral("8"));
    EXPECT_FALSE(item(screen, "passwordField")->findChild<QQuickItem *>(QStringLiteral("fieldError"))->isVisible());
    // The password now has eight characters and the confirmation still seven, so this submit gets
    // past the length check and stops at the mismatch.
    click(item(screen, "submitButton"));
    EXPECT_EQ(item(screen, "confirmField")->findChild<QQuickItem *>(QStringLiteral("fieldError"))->property("text").toString(),
              QStringLiteral("Les mots de passe ne correspondent pas"));
    type(screen, "confirmField", QStringLiteral("8"));
    EXPECT_FALSE(item(screen, "confirmField")->findChild<QQuickItem *>(QStringLiteral("fieldError"))->isVisible());
    // The fields are all valid now, which leaves the unticked box as the one reason to refuse; it
    // is reported as a notice and nothing is sent.
    click(item(screen, "submitButton"));
    EXPECT_EQ(app.notices()->text(), QStringLiteral("Veuillez accepter les conditions d'utilisation."));
    EXPECT_TRUE(requests("/register").isEmpty());

    // The link opens the French terms and leaves the box as it was.
    QQuickItem *terms = item(screen, "termsText");
    QPointF link;
    // Probes the text every 2 pixels along y = 8 until linkAt names the link. isNull() holds only
    // for (0, 0), so even a hit at x = 0 ends the scan.
    for (qreal x = 0; x < terms->width() && link.isNull(); x += 2) {
        QString at;
        QMetaObject::invokeMethod(terms, "linkAt", Q_RETURN_ARG(QString, at), Q_ARG(qreal, x), Q_ARG(qreal, 8));
        if (at == QLatin1String("terms"))
            link = QPointF(x, 8);
    }
    ASSERT_FALSE(link.isNull());
    // The click goes to the row around the text, so the point found in the text is converted to
    // the row's coordinates.
    click(item(screen, "termsRow"), terms->mapToItem(item(screen, "termsRow"), link));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened.front().toString().endsWith(QStringLiteral("/conditions-utilisation?lang=fr")));
    // A transparent fill is how the page shows an unticked box.
    EXPECT_EQ(item(screen, "termsBox")->property("color"), QVariant::fromValue(QColor(Qt::transparent)));

    click(item(screen, "termsBox"));
    // Saves a picture of the filled page only when the variable names a directory; otherwise the
    // test runs without it.
    if (const QByteArray dir = qgetenv("TELVORA_SHOT_DIR"); !dir.isEmpty())
        window->grabWindow().save(QString::fromUtf8(dir) + QStringLiteral("/sign-up-fr.png"));
    click(item(screen, "submitButton"));
    ASSERT_TRUE(pumpUntil([&] { return navigator.top()->name() == routes::init; }));
    // The sign-up route is gone from the stack and the sign-in route still lies under init.
    EXPECT_EQ(navigator.routeNames(), QStringList({routes::signIn, routes::init}));
    EXPECT_EQ(requests("/register").size(), 1);
    setExternalLauncherForTests({});
}

TEST_F(AccountScreens, ForcedPasswordPageRefusesEscapeAndSavesWithTheKeyboard)
{
    answer("/password", HttpAnswer::json(R"({"success":true})"));
    AccountUser marked = user();
    marked.mustChangePassword = true;
    signIn(auth, marked);
    navigator.start(routes::signIn);
    // Leaves the password page as the only route, so there is nothing beneath it for Escape to
    // return to.
    navigator.pushNamedAlone(routes::changePassword, {{QStringLiteral("forced"), true}});
    QObject *screen = open("ChangePasswordScreen.qml");
    // In forced mode the current password is not asked for, and the request body checked below
    // does not contain it.
    EXPECT_FALSE(item(screen, "currentField")->isVisible());
    EXPECT_TRUE(item(screen, "signOutButton")->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(navigator.routeNames(), QStringList({routes::changePassword}));

    // The new field has the focus; next, then done.
    keys(QStringLiteral("brand new 1"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    keys(QStringLiteral("brand new 1"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return navigator.top()->name() == routes::init; }));
    EXPECT_EQ(requests("/password").first().body,
              QByteArray(R"({"password":"brand new 1","password_confirmation":"brand new 1"})"));
    // The server's answer carries no user, yet the flag must be down in the auth state once the
    // password is saved.
    EXPECT_FALSE(auth.state().user->mustChangePassword);
}

} // namespace telvora::test

namespace telvora::test {

// The Google confirmation sits at the top under its app bar, on a wide window too.
TEST_F(AccountScreens, GoogleConfirmationStandsAtTheTopOfAWideWindow)
{
    navigator.start(routes::signUp);
    RouteSpec confirm;
    confirm.screen = qmlModuleFile(QStringLiteral("Account"), QStringLiteral("GoogleSignUpConfirmScreen.qml"));
    confirm.arguments = {{QStringLiteral("idToken"), QStringLiteral("t")},
                         {QStringLiteral("name"), QStringLiteral("Zoé")},
                         {QStringLiteral("email"), QStringLiteral("zoe@example.org")}};
    // The task ends when the route is closed, so it is kept until pop() at the end of the test and
    // then run to completion.
    QCoro::Task<QVariant> closed = navigator.push(std::move(confirm));
    QObject *screen = open("GoogleSignUpConfirmScreen.qml");
    QQuickItem *title = item(screen, "pageTitle");
    QQuickItem *button = item(screen, "confirmButton");
    ASSERT_TRUE(title && button);
    ASSERT_GE(window->width(), 600);
    // Logo and title right under the back arrow; the form ends well above the window's middle.
    EXPECT_LT(title->mapToScene(QPointF(0, 0)).y(), 160);
    // At the default height of 900 the button's lower edge must lie above 900 / 2 + 120 = 570.
    EXPECT_LT(button->mapToScene(QPointF(0, button->height())).y(), window->height() / 2 + 120);
    navigator.pop();
    runTask(std::move(closed));
}

} // namespace telvora::test

namespace telvora::test {

// Sign-up in a 1280 × 720 window: the form is taller than the room above the bottom bar. Every
// item the focus reaches with the keys scrolls into view, whole, above the bar, and so does the
// button once the errors have made the form longer.
TEST_F(AccountScreens, SignUpKeepsTheFocusedItemInViewAboveTheBottomBar)
{
    navigator.start(routes::signIn);
    navigator.pushNamedRoute(routes::signUp);
    QObject *screen = open("SignUpScreen.qml", {1280, 720});
    QQuickItem *bar = item(screen, "bottomLink");
    ASSERT_TRUE(bar);
    // The bar is the link's grandparent item, so this measure depends on that nesting in the page.
    const qreal barTop = bar->parentItem()->parentItem()->mapToScene(QPointF(0, 0)).y();
    ASSERT_LT(barTop, 720);
    QQuickItem *submit = item(screen, "submitButton");
    // The form must reach below the bar's top edge at the start, or the test would pass without
    // any scrolling.
    ASSERT_GT(submit->mapToScene(QPointF(0, submit->height())).y(), barTop) << "the form fits: nothing to check";
    const auto inView = [&](QQuickItem *shown) {
        const QRectF r = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        return r.top() >= 0 && r.bottom() <= barTop;
    };
    // Focus may sit on an item inside the button, so the parents are walked up from the focused
    // item.
    const auto insideSubmit = [&] {
        for (QQuickItem *p = window->activeFocusItem(); p; p = p->parentItem())
            if (p == submit)
                return true;
        return false;
    };
    int moves = 0;
    // The limit of 20 ends the loop if Tab never reaches the button; the check after the loop then
    // fails.
    while (!insideSubmit() && moves < 20) {
        QTest::keyClick(window.get(), Qt::Key_Tab);
        ++moves;
        QQuickItem *focus = window->activeFocusItem();
        ASSERT_TRUE(focus);
        // Scrolling may take several turns of the event loop, so the position is polled rather
        // than read once.
        ASSERT_TRUE(pumpUntil([&] { return inView(focus); }))
            << "after " << moves << " moves: " << focus->objectName().toStdString() << " at "
            << focus->mapToScene(QPointF(0, 0)).y();
    }
    ASSERT_TRUE(insideSubmit());

    // Submitted empty: an error under every field; the button stays in view.
    QTest::keyClick(window.get(), Qt::Key_Space);
    ASSERT_TRUE(pumpUntil([&] {
        return !item(screen, "nameField")->findChild<QQuickItem *>(QStringLiteral("fieldError"))->property("text").toString().isEmpty();
    }));
    EXPECT_TRUE(pumpUntil([&] { return inView(submit); })) << submit->mapToScene(QPointF(0, submit->height())).y();

    // Back up to the first field: it comes back into view with its label.
    QQuickItem *name = item(screen, "nameField");
    // Focus goes to the inner input, but the check covers the whole field, so scrolling just the
    // input into view is not enough.
    name->property("input").value<QQuickItem *>()->forceActiveFocus();
    EXPECT_TRUE(pumpUntil([&] { return inView(name); })) << name->mapToScene(QPointF(0, 0)).y();
}

} // namespace telvora::test
