#pragma once
// Where the account service lives and how long its requests may take. The addresses are build
// settings (https only); tests replace them at run time to reach a local server.

#include <QString>

#include <optional>

namespace telvora {

struct AccountClientSettings {
    // The API's base address: the service's origin followed by "/api/v1", without a final "/".
    QString baseUrl;
    // Until the answer's headers arrive.
    int connectTimeoutMs = 15'000;
    // Without any data while the answer arrives.
    int receiveTimeoutMs = 15'000;
};

// The settings every new account client uses: the build's, unless a test replaced them.
AccountClientSettings accountClientSettings();
void setAccountClientSettingsForTests(const std::optional<AccountClientSettings> &settings);

// The web origin of the service's pages (terms of use, privacy policy), without a final "/".
QString accountWebOrigin();

} // namespace telvora
