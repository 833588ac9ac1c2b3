// Apart from the rest of the client: the readers of stream addresses need it, and the fuzz
// harnesses build those readers without the network code.

#include "base/http_client.h"

#include <QUrl>

namespace telvora {

QString HttpClient::encodePathSegment(const QString &text)
{
    // The characters a segment may hold raw (RFC 3986 pchar) stay: ordinary logins and ids
    // come out unchanged, while "/", "?", "#", "%" and spaces cannot reshape the address.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,;=:@"));
}

} // namespace telvora
