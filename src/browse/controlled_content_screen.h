#pragma once
// The controlled content destination ("/controlled", tab 4): the screen asks for the parental
// code (or to set one) on every visit, then counts the held-back categories of each kind; the
// page of a kind lists them to open, release or, for adult ones, explain. A new screen state is
// made on every visit, so the code is asked again each time.

#include "browse/catalogue_list_use.h"
#include "browse/catalogue_screen_actions.h"
#include "browse/films_holder.h"
#include "browse/series_holder.h"
#include "library/category_order_screen.h"
#include "library/channels_holder.h"
#include "library/parental_flows.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("browse/catalogue_navigation.h")

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace telvora {

class NoticeCenter;

// "Adult categories are put here automatically: …", the closing note and the adult rows' notice.
QString adultCategoriesNote(const AppLocalizations &l10n);
// "Channel categories", "Film categories", "Series categories".
QString controlledKindTitle(const AppLocalizations &l10n, CatalogueKind kind);

// One held-back category of a kind.
struct ControlledCategoryRow {
    QString name;
    qsizetype count = 0;
    bool adult = false;
    bool operator==(const ControlledCategoryRow &) const = default;
};

// The hidden categories in automatic order, with their item counts and adult marks.
template <typename T>
std::vector<ControlledCategoryRow> controlledCategoryRows(const CategoryBrowseFields<T> &fields)
{
    std::vector<ControlledCategoryRow> rows;
    for (const QString &name : *fields.orderedHiddenCategories())
        rows.push_back({name, fields.categoryItemCount(name), fields.isHeldAsAdult(name)});
    return rows;
}

// What both controlled content states are given: the parental holder, the screen's dialogs
// and the three list holders.
class ControlledContentInputs : public QObject {
    Q_OBJECT
    Q_PROPERTY(telvora::ParentalHolder *parental READ parental WRITE setParental NOTIFY inputsChanged)
    // NavigatorParentalDialogs in the app.
    Q_PROPERTY(telvora::ParentalDialogs *dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
    Q_PROPERTY(telvora::ChannelsHolder *channels READ channels WRITE setChannels NOTIFY inputsChanged)
    Q_PROPERTY(telvora::FilmsHolder *films READ films WRITE setFilms NOTIFY inputsChanged)
    Q_PROPERTY(telvora::SeriesHolder *series READ series WRITE setSeries NOTIFY inputsChanged)
    // What the page opens through; tests give a plain CatalogueScreenActions with setActions.
    Q_PROPERTY(telvora::NavigatorCatalogueActions *actions READ actionsObject WRITE setActionsObject NOTIFY inputsChanged)

public:
    ParentalHolder *parental() const { return m_parental; }
    void setParental(ParentalHolder *holder);
    ParentalDialogs *dialogs() const { return m_dialogs; }
    void setDialogs(ParentalDialogs *dialogs);
    ChannelsHolder *channels() const { return m_channels; }
    void setChannels(ChannelsHolder *holder);
    FilmsHolder *films() const { return m_films; }
    void setFilms(FilmsHolder *holder);
    SeriesHolder *series() const { return m_series; }
    void setSeries(SeriesHolder *holder);
    void setActions(CatalogueScreenActions *actions) { m_actions.set(actions); }
    NavigatorCatalogueActions *actionsObject() const { return m_actions.object(); }
    void setActionsObject(NavigatorCatalogueActions *actions);

Q_SIGNALS:
    void inputsChanged();

protected:
    explicit ControlledContentInputs(QObject *parent) : QObject(parent) {}
    // After any holder was replaced.
    virtual void holdersChanged() = 0;

    CatalogueActionsRef m_actions;

private:
    template <typename H>
    void replace(QPointer<H> &field, H *holder);

    QPointer<ParentalHolder> m_parental;
    QPointer<ParentalDialogs> m_dialogs;
    QPointer<ChannelsHolder> m_channels;
    QPointer<FilmsHolder> m_films;
    QPointer<SeriesHolder> m_series;
};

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

// The held-back categories of one kind, as rows: name, item count, adult.
class ControlledCategoryRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the controlled categories page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, CountRole, AdultRole };

    explicit ControlledCategoryRows(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Resets only when the rows differ.
    void setRows(std::vector<ControlledCategoryRow> rows);
    const std::vector<ControlledCategoryRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    std::vector<ControlledCategoryRow> m_rows;
};

class ControlledCategoriesPageState : public ControlledContentInputs {
    Q_OBJECT
    QML_ELEMENT
    // "live", "movies" or "series".
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY inputsChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(telvora::ControlledCategoryRows *rows READ rows CONSTANT)

public:
    explicit ControlledCategoriesPageState(QObject *parent = nullptr);

    CatalogueKind kind() const { return m_kind; }
    void setKind(CatalogueKind kind);
    QString kindName() const { return catalogueKindKey(m_kind); }
    void setKindName(const QString &name);
    double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    void setNotices(NoticeCenter *notices) { m_notices = notices; }

    QString title() const;
    ControlledCategoryRows *rows() const { return m_rows; }
    const std::vector<ControlledCategoryRow> &categoryRows() const { return m_rows->rows(); }

    // Tap or OK: the category's list page (compact) or category page of tab 4 (wider).
    Q_INVOKABLE void openRow(int row);
    // Held, or the trailing button: the adult note, else the release.
    Q_INVOKABLE void holdRow(int row);

    QCoro::Task<void> lastStep();

protected:
    void holdersChanged() override;

private:
    void rebuild();

    CatalogueKind m_kind = CatalogueKind::live;
    double m_width = 0;
    QMetaObject::Connection m_changes;
    NoticeCenter *m_notices = nullptr;
    ControlledCategoryRows *m_rows;
    std::shared_ptr<QCoro::Task<void>> m_step;
};

} // namespace telvora
