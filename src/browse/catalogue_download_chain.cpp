#include "browse/catalogue_download_chain.h"

#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace telvora {

namespace {

// The end of the last chained job; it only ever finishes, so the next one never sees a failure.
QFuture<void> &chainTail()
{
    static QFuture<void> tail;
    return tail;
}

// Finishes a link of the chain however its job ends.
struct ChainLink {
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
    ChainLink() { promise->start(); }
    ~ChainLink() { promise->finish(); }
};

} // namespace

QCoro::Task<qint64> runCatalogueDownloadSerially(CatalogueDownloadJob job, DeviceFlags flags)
{
    if (!flags.isTvDevice && !flags.isConstrainedDevice) {
        QFuture<qint64> running = job();
        co_return co_await running;
    }
    const QFuture<void> previous = chainTail();
    ChainLink link;
    chainTail() = link.promise->future();
    if (previous.isValid() && !previous.isFinished())
        co_await previous;
    QFuture<qint64> running = job();
    co_return co_await running;
}

} // namespace telvora
