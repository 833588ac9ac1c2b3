#include "base/workers.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace telvora {

QThreadPool &workerPool()
{
    // Downloads block on their own network loops, so the pool is not sized to the cores alone.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("telvora workers"));
        p->setMaxThreadCount(std::max(6, QThread::idealThreadCount()));
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *pool;
}

bool onUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace telvora
