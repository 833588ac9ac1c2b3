#pragma once
// The controlled content destination's screen: it asks for the parental code (or to set one) on
// every visit, then counts the held-back categories of each kind. A new state is made on every
// visit, so the code is asked again each time.

#include "browse/controlled_content_screen.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace telvora {

class ControlledContentScreenState : public ControlledContentInputs {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // The locked body's text and button, by whether a code is set.
    Q_PROPERTY(QString lockedText READ lockedText NOTIFY stateChanged)
    Q_PROPERTY(QString unlockLabel READ unlockLabel NOTIFY stateChanged)
    // The film and series rows exist only with an active Xtream playlist.
    Q_PROPERTY(bool showsFilmAndSeriesRows READ showsFilmAndSeriesRows NOTIFY countsChanged)
    Q_PROPERTY(int channelCategoryCount READ channelCategoryCount NOTIFY countsChanged)
    Q_PROPERTY(int filmCategoryCount READ filmCategoryCount NOTIFY countsChanged)
    Q_PROPERTY(int seriesCategoryCount READ seriesCategoryCount NOTIFY countsChanged)

public:
    explicit ControlledContentScreenState(QObject *parent = nullptr);
    ~ControlledContentScreenState() override;

    bool unlocked() const { return m_unlocked; }
    bool busy() const { return m_busy; }
    QString lockedText() const;
    QString unlockLabel() const;
    bool showsFilmAndSeriesRows() const;
    int channelCategoryCount() const;
    int filmCategoryCount() const;
    int seriesCategoryCount() const;

    // After the first frame: unlock, once.
    Q_INVOKABLE void firstFrame();
    // The locked body's button.
    Q_INVOKABLE void unlock();
    // "live", "movies" or "series": the page of that kind's controlled categories.
    Q_INVOKABLE void openKind(const QString &kind);

    // Asks for the code (or a new one); nothing while busy or once unlocked. Unlocked, it
    // starts the film and series loads.
    QCoro::Task<void> unlockStep();

Q_SIGNALS:
    void stateChanged();
    void countsChanged();

protected:
    void holdersChanged() override;

private:
    std::vector<QMetaObject::Connection> m_connections;
    std::unique_ptr<CatalogueListUse<Film>> m_filmUse;
    std::unique_ptr<CatalogueListUse<Series>> m_seriesUse;
    bool m_unlocked = false;
    bool m_busy = false;
    bool m_firstFrameSeen = false;
    std::shared_ptr<QCoro::Task<void>> m_step;
};

} // namespace telvora
