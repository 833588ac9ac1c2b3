/*
 * Hands out the build's service addresses, unless a test has set a replacement, which then wins as
 * a whole. Settings are returned by value, so an account client built earlier keeps the ones it
 * was given.
 */
#include "account/account_config.h"
#include "account/google_sign_in.h"

namespace telvora {

namespace {

// A function-local static is built on first use, so it is ready whatever order other static
// objects start in.
std::optional<AccountClientSettings> &testSettings()
{
    static std::optional<AccountClientSettings> settings;
    return settings;
}

} // namespace

AccountClientSettings accountClientSettings()
{
    if (testSettings())
        return *testSettings();
    AccountClientSettings settings;
    // The two literals join at compile time, so the origin must be a string literal; a final "/"
    // in it would give "//api/v1".
    settings.baseUrl = QStringLiteral(TELVORA_ACCOUNT_ORIGIN "/api/v1");
    return settings;
}

void setAccountClientSettingsForTests(const std::optional<AccountClientSettings> &settings)
{
    // Passing std::nullopt brings the build's settings back.
    testSettings() = settings;
}

namespace {
std::optional<GoogleSignInSettings> &googleTestSettings()
{
    static std::optional<GoogleSignInSettings> settings;
    return settings;
}
} // namespace

GoogleSignInSettings googleSignInSettings()
{
    if (googleTestSettings())
        return *googleTestSettings();
    GoogleSignInSettings settings;
    settings.clientId = QStringLiteral(TELVORA_GOOGLE_CLIENT_ID);
    settings.clientSecret = QStringLiteral(TELVORA_GOOGLE_CLIENT_SECRET);
    settings.authorizationOrigin = QStringLiteral(TELVORA_GOOGLE_AUTH_ORIGIN);
    settings.tokenOrigin = QStringLiteral(TELVORA_GOOGLE_TOKEN_ORIGIN);
    return settings;
}

void setGoogleSignInSettingsForTests(const std::optional<GoogleSignInSettings> &settings)
{
    googleTestSettings() = settings;
}

QString accountWebOrigin()
{
    return QStringLiteral(TELVORA_WEB_ORIGIN);
}

} // namespace telvora
