/*
 * Fills the account routes of the route table, pairing each with its page and the holders that
 * page receives by name. The holders travel as plain pointers inside variants, which own nothing,
 * so both must outlive the pages that use them.
 */
#include "account/account_screens.h"

#include "account/auth_holder.h"
#include "account/startup_screen_state.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"

namespace telvora {

namespace {

QUrl accountScreen(const char *file)
{
    return qmlModuleFile(QStringLiteral("Account"), QString::fromLatin1(file));
}

} // namespace

void registerAccountScreens(AppRouteTable &table, AuthHolder &auth, StartupCatalogue &catalogue)
{
    // Wrapped as QObject * explicitly, because a QVariant keeps the exact type it is given; the
    // pages all get the same AuthHolder, not copies.
    const QVariantMap withAuth{{QStringLiteral("auth"), QVariant::fromValue<QObject *>(&auth)}};
    table.setScreen(routes::init, {accountScreen("StartupScreen.qml"), RouteKind::standard,
                                   {{QStringLiteral("auth"), QVariant::fromValue<QObject *>(&auth)},
                                    {QStringLiteral("catalogue"), QVariant::fromValue<QObject *>(&catalogue)}}});
    table.setScreen(routes::signIn, {accountScreen("SignInScreen.qml"), RouteKind::standard, withAuth});
    table.setScreen(routes::signUp, {accountScreen("SignUpScreen.qml"), RouteKind::standard, withAuth});
    table.setScreen(routes::changePassword, {accountScreen("ChangePasswordScreen.qml"), RouteKind::standard, withAuth});
    table.setScreen(routes::forgotPassword, {accountScreen("ForgotPasswordScreen.qml"), RouteKind::standard, {}});
}

} // namespace telvora
