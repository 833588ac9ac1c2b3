#pragma once
// The one-shot jobs that download an Xtream account's live channels, films or series straight
// into a new generation of the catalogue. Each runs in a worker of its own, with its own HTTP
// client and its own writer connection, and hands back plain values only. On any failure the
// new generation is dropped and the previous one stays current.

#include "catalogue/writer.h"
#include "sources/playlist.h"
#include "sources/xtream_client.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace telvora {

// Limits of a job's transfers; tests shorten them.
struct CatalogueJobLimits {
    int headTimeoutMs = kCatalogueHeadTimeoutMs;
    int accountCheckLimitMs = kAccountInfoLimitMs;
    int receiveTimeoutMs = kCatalogueReceiveTimeoutMs;
    // The login and categories answers, and the streamed items.
    int answerLimitMs = kShortTransferLimitMs;
    int streamLimitMs = kLongTransferLimitMs;
    MinimumRate minimumRate;
    qint64 maxAnswerBytes = kMaxWholeAnswerBytes;
    qint64 maxItems = kMaxCatalogueItems;
    // Decoded bytes of the items answer.
    qint64 maxBodyBytes = kMaxCatalogueBodyBytes;
    qint64 maxCategories = kMaxCatalogueCategories;
};

struct ChannelDownloadResult {
    qint64 count = 0;
    std::optional<AccountExpiry> expiry;
};

// Launchers. An InvalidCredentialsError of the live job reaches the caller as such. The caller
// chooses the texts (defaultItemName, sourceText) on the UI thread: the worker reads no language.
QFuture<ChannelDownloadResult> runChannelDownload(const XtreamCredentials &credentials, const QString &defaultName,
                                                  const QString &invalidLoginMessage, const CatalogueTarget &target,
                                                  CatalogueJobLimits limits = {});
QFuture<qint64> runFilmDownload(const XtreamCredentials &credentials, const QString &defaultName,
                                const CatalogueTarget &target, CatalogueJobLimits limits = {});
QFuture<qint64> runSeriesDownload(const XtreamCredentials &credentials, const QString &defaultName,
                                  const CatalogueTarget &target, CatalogueJobLimits limits = {});

// Worker bodies (blocking; they drive their transfers in a local event loop).
ChannelDownloadResult downloadChannelCatalogue(const XtreamCredentials &credentials, const QString &defaultName,
                                               const QString &invalidLoginMessage, const CatalogueTarget &target,
                                               const CatalogueJobLimits &limits = {});
qint64 downloadFilmCatalogue(const XtreamCredentials &credentials, const QString &defaultName,
                             const CatalogueTarget &target, const CatalogueJobLimits &limits = {});
qint64 downloadSeriesCatalogue(const XtreamCredentials &credentials, const QString &defaultName,
                               const CatalogueTarget &target, const CatalogueJobLimits &limits = {});

} // namespace telvora
