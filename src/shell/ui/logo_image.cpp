/*
 * Decodes provider pictures off the UI thread and draws them in a Qt Quick item. Changes of
 * address, width, visibility, window or memory mode lead to refresh, which works out the key and
 * then drops the picture, keeps it, shows a cached one or starts load. load awaits decodedLogo,
 * which shares one decode per key, and ends in show or drop; updatePaintNode turns the image into
 * a texture. While m_live is set the item has a retainLive open for m_key, so it has to be
 * released before the key changes.
 */
#include "shell/ui/logo_image.h"

#include "base/errors.h"
#include "base/platform_services.h"
#include "base/workers.h"
#include "shell/shell_log.h"
#include "shell/ui/logo_fetch.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPromise>
#include <QQuickWindow>
#include <QSGImageNode>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace telvora {

int logoDecodeWidth(int decodeWidth, double availableWidth, double devicePixelRatio)
{
    int width = std::clamp(decodeWidth, 1, kMaxLogoDecodeWidth);
    if (std::isfinite(availableWidth) && availableWidth > 0 && std::isfinite(devicePixelRatio) && devicePixelRatio > 0) {
        const double physical = std::min(availableWidth * devicePixelRatio, double(kMaxLogoDecodeWidth));
        // Steps of 32 keep small size changes on the same cache key. A drawn width of 100 at ratio
        // 1.5 is 150 physical pixels, raised to 160: a decodeWidth of 320 becomes 160, one of 96
        // stays 96.
        const int candidate = int(std::ceil(physical / 32.0)) * 32;
        width = std::min(width, std::max(candidate, 1));
    }
    return width;
}

QString logoPlaceholderText(const QString &name, int letters)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Cut by code points, since cutting the UTF-16 string could split a surrogate pair. Upper case
    // comes after the cut and may lengthen the text: one "ß" gives "SS".
    const QList<uint> codes = trimmed.toUcs4();
    const auto first = reinterpret_cast<const char32_t *>(codes.constData());
    return QString::fromUcs4(first, std::min<qsizetype>(codes.size(), std::max(letters, 1))).toUpper();
}

QImage decodeLogoImage(const QByteArray &bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        throw FormatError(QStringLiteral("not a picture."));
    // Refused from the header alone, before any pixel is allocated.
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // The limit is in megabytes, and 0 switches it off. At 256 it is 268,435,456 bytes, which 8192
    // × 8192 pixels of four bytes just reach and may still use. The product is taken in 64 bits so
    // that large announced sizes do not overflow.
    if (limitBytes > 0 && qint64(size.width()) * size.height() * 4 > limitBytes)
        throw FormatError(QStringLiteral("the picture is too large."));
    width = std::clamp(width, 1, kMaxLogoDecodeWidth);
    if (width < size.width()) {
        // The height follows the aspect ratio: 1000 × 500 at width 300 gives 150. A 3000 × 2 strip
        // at width 96 would round to 0, which is no valid size, hence the minimum of 1.
        const int height = std::max(1, int(std::lround(double(size.height()) * width / size.width())));
        reader.setScaledSize(QSize(width, height));
    }
    QImage image = reader.read();
    if (image.isNull())
        throw FormatError(QStringLiteral("not a picture."));
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

namespace {

QCoro::Task<void> runDecode(DecodedImageKey key, std::shared_ptr<QPromise<QImage>> promise,
                            quint64 token)
{
    std::optional<QImage> image;
    try {
        auto bytesFuture = fetchLogoBytes(key.url);
        const QByteArray bytes = co_await bytesFuture;
        auto decoding = runInWorker([bytes, width = key.decodeWidth] { return decodeLogoImage(bytes, width); });
        image = co_await decoding;
    } catch (...) {
        // Failed fetches and failed decodes both end here. The address is marked before the
        // promise finishes, so an item that refreshes on the failure finds it refused and does not
        // load it again.
        failedLogoUrls().insert(key.url);
        qCDebug(lcShell, "a picture could not be loaded; its placeholder stays");
        DecodedImageCache::instance().finishPending(key, token, std::nullopt);
        promise->setException(std::current_exception());
        promise->finish();
        co_return;
    }
    // The cache is told before the promise finishes, so that code woken by the result does not
    // find this decode still pending.
    DecodedImageCache::instance().finishPending(key, token, image);
    promise->addResult(*image);
    promise->finish();
}

} // namespace

QFuture<QImage> decodedLogo(const DecodedImageKey &key)
{
    DecodedImageCache &cache = DecodedImageCache::instance();
    if (std::optional<QFuture<QImage>> running = cache.pending(key))
        return *running;
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    QFuture<QImage> future = promise->future();
    // Registered before the decode starts: runDecode can run some way at once, and it needs the
    // token to close this very entry.
    const quint64 token = cache.setPending(key, future);
    runDecode(key, promise, token);
    return future;
}

LogoImage::LogoImage(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    // One signal serves both directions: entering memory mode makes hidden items drop their
    // pictures, and leaving it makes them load again.
    connect(&MemoryModeFlag::instance(), &MemoryModeFlag::activeChanged, this, &LogoImage::refresh);
    connect(&DecodedImageCache::instance(), &DecodedImageCache::liveCleared, this, [this] {
        // The picture on screen stays; the cache learns of it again.
        if (!m_image.isNull()) {
            m_live = true;
            DecodedImageCache::instance().retainLive(m_key, m_image);
        }
    });
}

LogoImage::~LogoImage()
{
    // Closes the item's open retainLive. A load still under way needs no cancelling, as it notices
    // through its QPointer that the item is gone.
    if (m_live)
        DecodedImageCache::instance().releaseLive(m_key);
}

void LogoImage::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    refresh();
}

void LogoImage::setPlaceholder(QQuickItem *placeholder)
{
    if (m_placeholder == placeholder)
        return;
    // A former placeholder that has been given another parent is no longer ours to hide.
    if (m_placeholder && m_placeholder->parentItem() == this)
        m_placeholder->setVisible(false);
    m_placeholder = placeholder;
    if (m_placeholder) {
        m_placeholder->setParentItem(this);
        layoutPlaceholder();
        m_placeholder->setVisible(!ready());
    }
    Q_EMIT placeholderChanged();
}

void LogoImage::setDecodeWidth(int width)
{
    if (m_decodeWidth == width)
        return;
    m_decodeWidth = width;
    Q_EMIT decodeWidthChanged();
    refresh();
}

void LogoImage::setFit(Fit fit)
{
    if (m_fit == fit)
        return;
    m_fit = fit;
    Q_EMIT fitChanged();
    // The fit affects only the rectangles of the next paint, so the decoded picture is kept.
    update();
}

void LogoImage::componentComplete()
{
    QQuickItem::componentComplete();
    refresh();
}

void LogoImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutPlaceholder();
    // Only the width enters the decode key; a new height just needs a repaint.
    if (newGeometry.width() != oldGeometry.width())
        refresh();
    update();
}

void LogoImage::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Visibility matters in memory mode, while a new window or pixel ratio can change the width to
    // decode at.
    if (change == ItemVisibleHasChanged || change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        refresh();
}

void LogoImage::layoutPlaceholder()
{
    if (!m_placeholder)
        return;
    m_placeholder->setPosition({0, 0});
    m_placeholder->setSize(size());
}

void LogoImage::refresh()
{
    // Property setters and geometry changes call this while QML is still creating the item.
    // Waiting for componentComplete avoids loads for half-set values.
    if (!isComponentComplete())
        return;
    if (m_url.isEmpty() || !isFetchableLogoUrl(m_url) || failedLogoUrls().contains(m_url)) {
        // drop comes before the key is cleared, because it releases the picture under the old key.
        drop();
        m_key = {};
        return;
    }
    // In memory mode a page under another one gives its pictures up.
    if (playerMemoryModeActive() && !isVisible()) {
        drop();
        m_key = {};
        return;
    }
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : qGuiApp->devicePixelRatio();
    const DecodedImageKey key{m_url, logoDecodeWidth(m_decodeWidth, width(), dpr)};
    // Nothing to do when this key is already shown or being loaded. After a drop neither holds, so
    // the same key may load again.
    if (key == m_key && (!m_image.isNull() || m_loadSerial != 0))
        return;
    // Another address gives its picture up at once; a new width keeps it until the next one.
    if (key.url != m_key.url)
        drop();
    else if (m_live) {
        // The old picture stays on screen but is released under its old key, which is overwritten
        // below.
        DecodedImageCache::instance().releaseLive(m_key);
        m_live = false;
    }
    const bool widthChanged = key.decodeWidth != m_key.decodeWidth;
    m_key = key;
    if (widthChanged)
        Q_EMIT effectiveDecodeWidthChanged();
    if (std::optional<QImage> cached = DecodedImageCache::instance().find(key)) {
        // Zero disowns a load still running for an earlier key, so its late result cannot replace
        // this picture.
        m_loadSerial = 0;
        show(*cached);
        return;
    }
    load(key);
}

QCoro::Task<void> LogoImage::load(DecodedImageKey key)
{
    // Counted over all items and starting at 1, which leaves 0 free to mean that no load is
    // running.
    static quint64 serials = 0;
    const quint64 serial = ++serials;
    m_loadSerial = serial;
    // The item can be destroyed during the wait, so after it members are reached only through this
    // pointer.
    QPointer<LogoImage> self(this);
    QImage image;
    try {
        auto future = decodedLogo(key);
        image = co_await future;
    } catch (...) {
        if (self && self->m_loadSerial == serial) {
            self->m_loadSerial = 0;
            // This also gives up a picture kept from an earlier width, and the placeholder
            // returns.
            self->drop();
        }
        co_return;
    }
    // A different serial means that a newer load, a cache hit or a drop has overtaken this one.
    if (!self || self->m_loadSerial != serial)
        co_return;
    self->m_loadSerial = 0;
    self->show(image);
}

void LogoImage::show(const QImage &image)
{
    // Read before the image is replaced, so that readyChanged is sent only on the step from no
    // picture to one, not when one picture follows another.
    const bool wasReady = ready();
    if (m_live)
        DecodedImageCache::instance().releaseLive(m_key);
    m_image = image;
    m_live = true;
    DecodedImageCache::instance().retainLive(m_key, m_image);
    m_textureDirty = true;
    if (m_placeholder)
        m_placeholder->setVisible(false);
    update();
    if (!wasReady)
        Q_EMIT readyChanged();
}

void LogoImage::drop()
{
    m_loadSerial = 0;
    const bool wasReady = ready();
    if (m_live)
        DecodedImageCache::instance().releaseLive(m_key);
    m_live = false;
    m_image = QImage();
    m_textureDirty = true;
    if (m_placeholder)
        m_placeholder->setVisible(true);
    update();
    if (wasReady)
        Q_EMIT readyChanged();
}

QSGNode *LogoImage::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // The cast holds because this method returns no other node type. Qt calls it on the render
    // thread while the UI thread is blocked, so the members can be read without a lock.
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture, and the flag may have been cleared for an earlier node that
        // was deleted, for example when the width fell to 0.
        m_textureDirty = true;
    }
    if (m_textureDirty) {
        // The node owns its texture, so setting a new one frees the one before.
        node->setTexture(window()->createTextureFromImage(m_image));
        m_textureDirty = false;
    }
    const QSizeF image = m_image.size();
    const QSizeF box = size();
    // Cover takes the larger ratio and fills the box, Contain the smaller and fits inside. For a
    // 200 × 100 image in a 100 × 100 box these are 1 and 0.5.
    const double scale = m_fit == Fit::Cover ? std::max(box.width() / image.width(), box.height() / image.height())
                                             : std::min(box.width() / image.width(), box.height() / image.height());
    if (m_fit == Fit::Cover) {
        // The box is measured in image pixels and centred: in that example 100 × 100 pixels are
        // shown, starting at x = 50.
        const QSizeF shown(box.width() / scale, box.height() / scale);
        node->setSourceRect(QRectF(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown));
        node->setRect(QRectF(QPointF(0, 0), box));
    } else {
        // The whole image is drawn centred: in the same example 100 × 50, starting at y = 25, with
        // the rest of the box left unpainted.
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        node->setSourceRect(QRectF(QPointF(0, 0), image));
        node->setRect(QRectF(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn));
    }
    return node;
}

} // namespace telvora
