#pragma once
// The client of the Xtream Codes panel API.

#include <QString>

namespace telvora {

class XtreamClient {
public:
    // The base address of every request to a panel: trimmed, "http://" put in front unless it
    // starts with "http://" or "https://", one trailing "/" removed.
    static QString normalizeServerUrl(const QString &server);
};

} // namespace telvora
