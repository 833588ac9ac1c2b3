#pragma once
// The controlled content destination ("/controlled", tab 4): what its screen
// (ControlledContentScreenState) and the page of each kind (ControlledCategoriesPageState)
// share, the inputs they are given and the rows of the held-back categories.

#include "browse/catalogue_list_use.h"
#include "browse/catalogue_screen_actions.h"
#include "browse/films_holder.h"
#include "browse/series_holder.h"
#include "library/channels_holder.h"
#include "library/parental_flows.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("browse/navigator_catalogue_actions.h")

#include <optional>
#include <vector>

namespace telvora {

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
    // The screens' texts: the App's when there is one.
    static const AppLocalizations &screenLocalizations();
    // The kind a page's "kind" names ("live", "movies" or "series"); none for any other text.
    static std::optional<CatalogueKind> kindOfName(const QString &name);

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

} // namespace telvora
