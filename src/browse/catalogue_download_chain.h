#pragma once
// The film and series download jobs of the browsing holders, run at once on desktop and one at
// a time on television and constrained devices. UI thread only.

#include "base/platform_services.h"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>

namespace telvora {

// Starts one download job; its future gives the number of items written.
using CatalogueDownloadJob = std::function<QFuture<qint64>()>;

// Without the television or constrained flag the job starts at once. With either, it joins one
// chain shared by films and series: it starts when the job chained before it has ended, whether
// that one succeeded or failed. The caller receives the job's own result or failure.
QCoro::Task<qint64> runCatalogueDownloadSerially(CatalogueDownloadJob job, DeviceFlags flags = deviceFlags());

} // namespace telvora
