#include "browse/controlled_content_screen.h"

#include "browse/catalogue_navigation.h"

#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/grid_layouts.h"
#include "shell/ui/notices.h"

namespace telvora {

namespace {

constexpr int kControlledTab = 4;

const AppLocalizations &screenLocalizations()
{
    if (App *app = App::instance())
        return app->localizations();
    return currentLocalizations();
}

std::optional<CatalogueKind> kindOfName(const QString &name)
{
    for (CatalogueKind kind : {CatalogueKind::live, CatalogueKind::movies, CatalogueKind::series}) {
        if (catalogueKindKey(kind) == name)
            return kind;
    }
    return std::nullopt;
}

template <typename Fields>
int hiddenCount(const Fields &fields)
{
    return int(fields.parentalPartition()->hiddenCategories.size());
}

} // namespace

QString adultCategoriesNote(const AppLocalizations &l10n)
{
    return l10n.tx(QStringLiteral("Adult categories are put here automatically: they can't be moved back to the normal lists."),
                   QStringLiteral("Les catégories adultes sont placées ici d'office : elles ne peuvent pas être rendues aux "
                                  "listes normales."));
}

QString controlledKindTitle(const AppLocalizations &l10n, CatalogueKind kind)
{
    switch (kind) {
    case CatalogueKind::live: return l10n.tx(QStringLiteral("Channel categories"), QStringLiteral("Catégories de chaînes"));
    case CatalogueKind::movies: return l10n.tx(QStringLiteral("Film categories"), QStringLiteral("Catégories de films"));
    case CatalogueKind::series: return l10n.tx(QStringLiteral("Series categories"), QStringLiteral("Catégories de séries"));
    }
    return QString();
}

// --- ControlledContentInputs

template <typename H>
void ControlledContentInputs::replace(QPointer<H> &field, H *holder)
{
    if (holder == field)
        return;
    field = holder;
    holdersChanged();
    emit inputsChanged();
}

void ControlledContentInputs::setParental(ParentalHolder *holder)
{
    replace(m_parental, holder);
}

void ControlledContentInputs::setDialogs(ParentalDialogs *dialogs)
{
    if (dialogs == m_dialogs)
        return;
    m_dialogs = dialogs;
    emit inputsChanged();
}

void ControlledContentInputs::setActionsObject(NavigatorCatalogueActions *actions)
{
    if (actions == m_actions.object())
        return;
    m_actions.setObject(actions);
    emit inputsChanged();
}

void ControlledContentInputs::setChannels(ChannelsHolder *holder)
{
    replace(m_channels, holder);
}

void ControlledContentInputs::setFilms(FilmsHolder *holder)
{
    replace(m_films, holder);
}

void ControlledContentInputs::setSeries(SeriesHolder *holder)
{
    replace(m_series, holder);
}

// --- ControlledContentScreenState

ControlledContentScreenState::ControlledContentScreenState(QObject *parent) : ControlledContentInputs(parent)
{
    // The texts follow the screens' language.
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &ControlledContentScreenState::stateChanged);
}

ControlledContentScreenState::~ControlledContentScreenState()
{
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
}

void ControlledContentScreenState::holdersChanged()
{
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    if (ParentalHolder *holder = parental())
        m_connections.push_back(connect(holder, &HolderBase::changed, this, &ControlledContentScreenState::stateChanged));
    for (HolderBase *holder : std::initializer_list<HolderBase *>{channels(), films(), series()}) {
        if (holder)
            m_connections.push_back(connect(holder, &HolderBase::changed, this, &ControlledContentScreenState::countsChanged));
    }
    // Counted among the list users while the screen lives; loading once unlocked.
    if (!m_filmUse || m_filmUse->holder() != films()) {
        m_filmUse = films() ? std::make_unique<CatalogueListUse<Film>>(films()) : nullptr;
        if (m_filmUse && m_unlocked)
            m_filmUse->loadAndFollow();
    }
    if (!m_seriesUse || m_seriesUse->holder() != series()) {
        m_seriesUse = series() ? std::make_unique<CatalogueListUse<Series>>(series()) : nullptr;
        if (m_seriesUse && m_unlocked)
            m_seriesUse->loadAndFollow();
    }
    emit stateChanged();
    emit countsChanged();
}

QString ControlledContentScreenState::lockedText() const
{
    const AppLocalizations &l10n = screenLocalizations();
    if (parental() && parental()->pinSet())
        return l10n.tx(QStringLiteral("Enter your code to reach the categories under parental control."),
                       QStringLiteral("Saisissez votre code pour accéder aux catégories sous contrôle parental."));
    return l10n.tx(QStringLiteral("Set a parental code first to use this section."),
                   QStringLiteral("Définissez d'abord un code parental pour utiliser cette section."));
}

QString ControlledContentScreenState::unlockLabel() const
{
    const AppLocalizations &l10n = screenLocalizations();
    if (parental() && parental()->pinSet())
        return l10n.tx(QStringLiteral("Enter the code"), QStringLiteral("Saisir le code"));
    return l10n.tx(QStringLiteral("Set the parental code"), QStringLiteral("Définir le code parental"));
}

bool ControlledContentScreenState::showsFilmAndSeriesRows() const
{
    return channels() && channels()->service().hasActiveXtreamPlaylist();
}

int ControlledContentScreenState::channelCategoryCount() const
{
    return channels() ? hiddenCount(channels()->state().categoryFields()) : 0;
}

int ControlledContentScreenState::filmCategoryCount() const
{
    return films() ? hiddenCount(films()->state().browseFields()) : 0;
}

int ControlledContentScreenState::seriesCategoryCount() const
{
    return series() ? hiddenCount(series()->state().browseFields()) : 0;
}

void ControlledContentScreenState::firstFrame()
{
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    unlock();
}

void ControlledContentScreenState::unlock()
{
    if (m_busy || m_unlocked)
        return;
    m_step = std::make_shared<QCoro::Task<void>>(unlockStep());
}

QCoro::Task<void> ControlledContentScreenState::unlockStep()
{
    if (m_busy || m_unlocked || !dialogs() || !parental())
        co_return;
    m_busy = true;
    emit stateChanged();
    QPointer<ControlledContentScreenState> self(this);
    QPointer<ParentalDialogs> screen(dialogs());
    bool granted = false;
    auto asking = ensureParentalAccess(dialogs(), parental());
    granted = co_await asking;
    if (!self)
        co_return;
    m_busy = false;
    if (granted && screen && screen->isShown()) {
        m_unlocked = true;
        if (m_filmUse)
            m_filmUse->loadAndFollow();
        if (m_seriesUse)
            m_seriesUse->loadAndFollow();
    }
    emit stateChanged();
}

void ControlledContentScreenState::openKind(const QString &kind)
{
    const std::optional<CatalogueKind> chosen = kindOfName(kind);
    if (m_unlocked && chosen && m_actions)
        m_actions->openControlledCategories(*chosen);
}

// --- ControlledCategoryRows

void ControlledCategoryRows::setRows(std::vector<ControlledCategoryRow> rows)
{
    if (rows == m_rows)
        return;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int ControlledCategoryRows::rowCount(const QModelIndex &parent) const
{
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
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &ControlledCategoriesPageState::inputsChanged);
}

void ControlledCategoriesPageState::setKind(CatalogueKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    holdersChanged();
    emit inputsChanged();
}

void ControlledCategoriesPageState::setKindName(const QString &name)
{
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
    if (chosen.adult) {
        (m_notices ? *m_notices : notices()).showSnack(adultCategoriesNote(screenLocalizations()));
        return;
    }
    if (dialogs() && parental())
        m_step = std::make_shared<QCoro::Task<void>>(releaseCategory(dialogs(), parental(), m_kind, chosen.name));
}

QCoro::Task<void> ControlledCategoriesPageState::lastStep()
{
    std::shared_ptr<QCoro::Task<void>> step = m_step;
    if (step)
        co_await *step;
}

} // namespace telvora
