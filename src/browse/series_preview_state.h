#pragma once
// The series preview panel beside the poster grid: the selected series' details (350 ms after
// the selection settles, at once from the previews' cache), a meta line, the synopsis, and
// "View series".

#include "browse/preview_loader.h"
#include "browse/series_holder.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace telvora {

class SeriesPreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::SeriesHolder *seriesHolder READ seriesHolder WRITE setSeriesHolder NOTIFY inputsChanged)
    Q_PROPERTY(QVariant series READ seriesValue WRITE setSeriesValue NOTIFY inputsChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY changed)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY changed)
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY changed)
    Q_PROPERTY(QString synopsis READ synopsis NOTIFY changed)
    Q_PROPERTY(QString viewLabel READ viewLabel NOTIFY changed)
    // "w / m watched" once an episode is finished, else empty.
    Q_PROPERTY(QString watchedText READ watchedText NOTIFY changed)

public:
    explicit SeriesPreviewState(QObject *parent = nullptr);
    ~SeriesPreviewState() override;

    SeriesHolder *seriesHolder() const { return m_holder; }
    void setSeriesHolder(SeriesHolder *holder);
    QVariant seriesValue() const { return QVariant::fromValue(m_series); }
    void setSeriesValue(const QVariant &value);
    void setSeries(SeriesPtr series);

    bool loading() const;
    QString name() const;
    QString coverUrl() const;
    QString ratingText() const;
    QString metaLine() const;
    QString synopsis() const;
    QString viewLabel() const;
    QString watchedText() const;

signals:
    void inputsChanged();
    void changed();

private:
    QPointer<SeriesHolder> m_holder;
    SeriesPtr m_series;
    std::unique_ptr<SeriesPreviewLoader> m_loader;
};

} // namespace telvora
