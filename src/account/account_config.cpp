#include "account/account_config.h"

namespace telvora {

namespace {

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
    settings.baseUrl = QStringLiteral(TELVORA_ACCOUNT_ORIGIN "/api/v1");
    return settings;
}

void setAccountClientSettingsForTests(const std::optional<AccountClientSettings> &settings)
{
    testSettings() = settings;
}

QString accountWebOrigin()
{
    return QStringLiteral(TELVORA_WEB_ORIGIN);
}

} // namespace telvora
