#include "sources/guide_import.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/task_wait.h"
#include "base/workers.h"
#include "catalogue/text.h"
#include "base/http_client.h"
#include "sources/xtream_client.h"

namespace telvora {

GuideByteParser::GuideByteParser(qint64 windowStart, qint64 windowEnd, QString invalidTextMessage,
                                 QString notAGuideMessage)
    : m_parser(windowStart, windowEnd),
      m_decoder(QStringDecoder::Utf8),
      m_invalidTextMessage(std::move(invalidTextMessage)),
      m_notAGuideMessage(std::move(notAGuideMessage))
{
}

void GuideByteParser::noteGuideRoot(const QString &text)
{
    if (m_sawRoot)
        return;
    if (!m_sawText)
        m_sawText = !trimText(text).isEmpty();
    const QString probe = m_rootTail + text;
    for (qsizetype at = probe.indexOf(u"<tv"); at >= 0; at = probe.indexOf(u"<tv", at + 1)) {
        if (at + 3 >= probe.size())
            break; // the next piece tells
        const QChar next = probe.at(at + 3);
        if (next == u'>' || next == u'/' || next.isSpace()) {
            m_sawRoot = true;
            m_rootTail.clear();
            return;
        }
    }
    m_rootTail = probe.right(3);
}

void GuideByteParser::feed(QByteArrayView bytes)
{
    const QString text = m_decoder.decode(bytes);
    if (m_decoder.hasError())
        throw FormatError(m_invalidTextMessage);
    noteGuideRoot(text);
    m_parser.feed(text);
}

ProgrammesByChannel GuideByteParser::finish()
{
    // A sequence cut by the end of the body shows once a plain byte follows it.
    const QString tail = m_decoder.decode(QByteArrayView("\n"));
    if (m_decoder.hasError())
        throw FormatError(m_invalidTextMessage);
    // The newline is ours: a body ending in "<tv" has no root.
    if (m_sawText && !m_sawRoot)
        throw FormatError(m_notAGuideMessage);
    m_parser.feed(tail);
    return m_parser.finish();
}

QString guideInvalidTextMessage()
{
    return QStringLiteral("The programme guide is not valid UTF-8.");
}

QString guideNotAGuideMessage()
{
    return QStringLiteral("The answer is not a programme guide.");
}

qint64 downloadGuide(const XtreamCredentials &credentials, int windowMinutes, const CatalogueTarget &target,
                     const GuideImportLimits &limits, const QString &invalidTextMessage,
                     const QString &notAGuideMessage)
{
    HttpClientOptions options;
    options.receiveTimeoutMs = limits.receiveTimeoutMs;
    HttpClient http(options);
    HttpRequest request;
    request.url = XtreamClient::normalizeServerUrl(credentials.host) + QStringLiteral("/xmltv.php");
    request.query = XtreamClient::loginQuery(credentials);
    request.receiveTimeoutMs = limits.receiveTimeoutMs;
    const qint64 windowStart = appClock().nowMicros();
    GuideByteParser parser(windowStart, windowStart + qint64(windowMinutes) * 60'000'000, invalidTextMessage,
                           notAGuideMessage);
    waitForTask(http.stream(std::move(request), [&](const QByteArray &chunk) { parser.feed(chunk); }));
    return importGuide(target, parser.finish());
}

QFuture<qint64> importGuideInWorker(const XtreamCredentials &credentials, int windowMinutes,
                                    const CatalogueTarget &target, GuideImportLimits limits,
                                    QString invalidTextMessage, QString notAGuideMessage)
{
    return runInWorker([credentials, windowMinutes, target, limits, invalidTextMessage, notAGuideMessage] {
        return downloadGuide(credentials, windowMinutes, target, limits, invalidTextMessage, notAGuideMessage);
    });
}

} // namespace telvora
