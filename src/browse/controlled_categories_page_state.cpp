/*
 * Lists one kind's held-back categories in a flat Qt model and acts on the row that is tapped or
 * held. When the kind, a holder or the followed holder's content changes, rebuild() reads the rows
 * afresh from the current kind's holder, and setRows() drops the update if nothing differs.
 * openRow() and holdRow() look up the very rows the model shows, so a row number from QML holds
 * until the next rebuild. The width plays no part in the rows: it only decides which page a row
 * opens.
 */
#include "browse/controlled_categories_page_state.h"

#include "browse/catalogue_navigation.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/grid_layouts.h"
#include "shell/ui/notice_center.h"

namespace telvora {

namespace {

constexpr int kControlledTab = 4;

} // namespace

void ControlledCategoryRows::setRows(std::vector<ControlledCategoryRow> rows)
{
    if (rows == m_rows)
        return;
    // Compared before the move below overwrites the old rows. Going from 3 rows to 3 others resets
    // the model but sends no countChanged.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int ControlledCategoryRows::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant ControlledCategoryRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const ControlledCategoryRow &row = m_rows[size_t(index.row())];
    switch (role) {
    case NameRole:
    case Qt::DisplayRole: return row.name;
    case CountRole: return qlonglong(row.count);
    case AdultRole: return row.adult;
    }
    return {};
}

QHash<int, QByteArray> ControlledCategoryRows::roleNames() const
{
    return {{NameRole, "name"}, {CountRole, "count"}, {AdultRole, "adult"}};
}

// --- ControlledCategoriesPageState

ControlledCategoriesPageState::ControlledCategoriesPageState(QObject *parent)
    : ControlledContentInputs(parent), m_rows(new ControlledCategoryRows(this))
{
    // title() is worked out at each read, so after a language change the signal alone makes
    // bindings fetch the new text.
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &ControlledCategoriesPageState::inputsChanged);
}

void ControlledCategoriesPageState::setKind(CatalogueKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // Runs before the signal, so that whoever reacts to the new kind already finds its rows and
    // not those of the former one.
    holdersChanged();
    emit inputsChanged();
}

void ControlledCategoriesPageState::setKindName(const QString &name)
{
    // An unknown name leaves the kind as it was and sends no signal.
    if (const std::optional<CatalogueKind> kind = kindOfName(name))
        setKind(*kind);
}

void ControlledCategoriesPageState::setAvailableWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit inputsChanged();
}

void ControlledCategoriesPageState::holdersChanged()
{
    // Only the holder of the shown kind is followed. Without this, going from live to movies would
    // leave the channels holder still setting off rebuilds.
    QObject::disconnect(m_changes);
    HolderBase *holder = nullptr;
    switch (m_kind) {
    case CatalogueKind::live: holder = channels(); break;
    case CatalogueKind::movies: holder = films(); break;
    case CatalogueKind::series: holder = series(); break;
    }
    if (holder)
        m_changes = connect(holder, &HolderBase::changed, this, &ControlledCategoriesPageState::rebuild);
    rebuild();
}

void ControlledCategoriesPageState::rebuild()
{
    std::vector<ControlledCategoryRow> rows;
    switch (m_kind) {
    case CatalogueKind::live:
        if (channels())
            rows = controlledCategoryRows(channels()->state().categoryFields());
        break;
    case CatalogueKind::movies:
        if (films())
            rows = controlledCategoryRows(films()->state().browseFields());
        break;
    case CatalogueKind::series:
        if (series())
            rows = controlledCategoryRows(series()->state().browseFields());
        break;
    }
    // A kind whose holder is missing gets here with no rows, which empties the model instead of
    // leaving the former kind's rows in it.
    m_rows->setRows(std::move(rows));
}

QString ControlledCategoriesPageState::title() const
{
    return controlledKindTitle(screenLocalizations(), m_kind);
}

void ControlledCategoriesPageState::openRow(int row)
{
    if (row < 0 || row >= m_rows->count() || !m_actions)
        return;
    const QString &name = categoryRows()[size_t(row)].name;
    if (screenSizeOf(m_width) == ScreenSize::compact)
        m_actions->openListPage(m_kind, BrowseFilter::ofCategory(name));
    else
        m_actions->openCategoryPage(m_kind, name, kControlledTab);
}

void ControlledCategoriesPageState::holdRow(int row)
{
    if (row < 0 || row >= m_rows->count())
        return;
    const ControlledCategoryRow &chosen = categoryRows()[size_t(row)];
    // The adult check comes first, so an adult row gets the explaining note and doesn't reach the
    // release below.
    if (chosen.adult) {
        (m_notices ? *m_notices : notices()).showSnack(adultCategoriesNote(screenLocalizations()));
        return;
    }
    // The task is kept in m_step so that lastStep() can wait for it. Without dialogs or a parental
    // holder nothing starts, and m_step keeps its earlier value.
    if (dialogs() && parental())
        m_step = std::make_shared<QCoro::Task<void>>(releaseCategory(dialogs(), parental(), m_kind, chosen.name));
}

QCoro::Task<void> ControlledCategoriesPageState::lastStep()
{
    // This copy shares ownership of the task during the wait, so another hold that assigns m_step
    // can't destroy the task being awaited.
    std::shared_ptr<QCoro::Task<void>> step = m_step;
    if (step)
        co_await *step;
}

} // namespace telvora
