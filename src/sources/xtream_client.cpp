#include "sources/xtream_client.h"

#include "catalogue/text.h"

namespace telvora {

QString XtreamClient::normalizeServerUrl(const QString &server)
{
    QString url = trimText(server);
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        url.prepend(QLatin1String("http://"));
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace telvora
