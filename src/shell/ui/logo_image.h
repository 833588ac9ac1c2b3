#pragma once
// The picture of a provider address (a channel logo, a poster), decoded off the UI thread at the
// width it is drawn at, with a placeholder item while there is nothing to show.

#include "shell/ui/decoded_image_cache.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace telvora {

inline constexpr int kMaxLogoDecodeWidth = 4096;

// The width a picture is decoded at: decodeWidth, capped by the drawn width raised to the next
// multiple of 32 physical pixels when that width is known. Never below 1.
int logoDecodeWidth(int decodeWidth, double availableWidth, double devicePixelRatio);

// Trimmed, "?" when empty, else its first `letters` code points in upper case.
QString logoPlaceholderText(const QString &name, int letters = 2);

// In a worker: the first frame of the bytes, scaled down (never up) to `width`. Throws when the
// bytes are no picture or announce more pixels than the reader's allocation limit.
QImage decodeLogoImage(const QByteArray &bytes, int width);

// The decoded picture of a key: the cache's pending decode, or a new one over fetchLogoBytes.
// A failure marks the address as failed for the run.
QFuture<QImage> decodedLogo(const DecodedImageKey &key);

class LogoLabels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString placeholder(const QString &name) const { return logoPlaceholderText(name); }
    // The one letter of a channel row's small logo box.
    Q_INVOKABLE QString initial(const QString &name) const { return logoPlaceholderText(name, 1); }
};

class LogoImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QQuickItem *placeholder READ placeholder WRITE setPlaceholder NOTIFY placeholderChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY decodeWidthChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(int effectiveDecodeWidth READ effectiveDecodeWidth NOTIFY effectiveDecodeWidthChanged)

public:
    enum class Fit { Contain, Cover };
    Q_ENUM(Fit)

    explicit LogoImage(QQuickItem *parent = nullptr);
    ~LogoImage() override;

    QString url() const { return m_url; }
    QQuickItem *placeholder() const { return m_placeholder; }
    int decodeWidth() const { return m_decodeWidth; }
    Fit fit() const { return m_fit; }
    bool ready() const { return !m_image.isNull(); }
    int effectiveDecodeWidth() const { return m_key.decodeWidth; }

    void setUrl(const QString &url);
    void setPlaceholder(QQuickItem *placeholder);
    void setDecodeWidth(int width);
    void setFit(Fit fit);

Q_SIGNALS:
    void urlChanged();
    void placeholderChanged();
    void decodeWidthChanged();
    void fitChanged();
    void readyChanged();
    void effectiveDecodeWidthChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;

private:
    void refresh();
    void show(const QImage &image);
    void drop();
    void layoutPlaceholder();
    QCoro::Task<void> load(DecodedImageKey key);

    QString m_url;
    QPointer<QQuickItem> m_placeholder;
    int m_decodeWidth = 96;
    Fit m_fit = Fit::Contain;
    DecodedImageKey m_key;
    QImage m_image;
    bool m_live = false;
    bool m_textureDirty = false;
    quint64 m_loadSerial = 0;
};

} // namespace telvora
