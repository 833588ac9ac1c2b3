/*
 * Streams a playlist's XMLTV answer through GuideByteParser chunk by chunk and stores the result
 * only once the whole body has been accepted. The download blocks its thread, so
 * importGuideInWorker runs it in a worker.
 */
#include "sources/guide_import.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/task_wait.h"
#include "base/workers.h"
#include "base/http_client.h"
#include "sources/xtream_client.h"

namespace telvora {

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
    options.streamLimitMs = limits.totalLimitMs;
    options.minimumRate = limits.minimumRate;
    HttpClient http(options);
    HttpRequest request;
    request.url = XtreamClient::normalizeServerUrl(credentials.host) + QStringLiteral("/xmltv.php");
    request.query = XtreamClient::loginQuery(credentials);
    request.receiveTimeoutMs = limits.receiveTimeoutMs;
    // One clock reading sets both ends of the window. The widening to qint64 comes before the
    // multiplication: 720 minutes are 43,200,000,000 microseconds, more than a 32-bit int holds.
    const qint64 windowStart = appClock().nowMicros();
    GuideByteParser parser(windowStart, windowStart + qint64(windowMinutes) * 60'000'000, invalidTextMessage,
                           notAGuideMessage);
    parser.parser().setHeldLimit(limits.maxHeldBytes);
    waitForTask(http.stream(std::move(request), [&](const QByteArray &chunk) { parser.feed(chunk); }));
    // finish() runs before importHeldGuide is entered, so a cut body or an answer that is no guide
    // throws while nothing has been written.
    return importHeldGuide(target, parser.finish());
}

QFuture<qint64> importGuideInWorker(const XtreamCredentials &credentials, int windowMinutes,
                                    const CatalogueTarget &target, GuideImportLimits limits,
                                    QString invalidTextMessage, QString notAGuideMessage)
{
    // Captured by value: the job may outlive the caller's references.
    return runInWorker([credentials, windowMinutes, target, limits, invalidTextMessage, notAGuideMessage] {
        return downloadGuide(credentials, windowMinutes, target, limits, invalidTextMessage, notAGuideMessage);
    });
}

} // namespace telvora
