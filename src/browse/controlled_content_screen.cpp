#include "browse/controlled_content_screen.h"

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

// --- ControlledContentScreenState

ControlledContentScreenState::ControlledContentScreenState(QObject *parent) : QObject(parent) {}

ControlledContentScreenState::~ControlledContentScreenState() = default;

void ControlledContentScreenState::follow(HolderBase *holder, QMetaObject::Connection &connection)
{
    QObject::disconnect(connection);
    if (holder)
        connection = connect(holder, &HolderBase::changed, this, &ControlledContentScreenState::countsChanged);
    emit inputsChanged();
    emit countsChanged();
}

void ControlledContentScreenState::setParental(ParentalHolder *holder)
{
    if (holder == m_parental)
        return;
    m_parental = holder;
    QObject::disconnect(m_parentalChanges);
    if (holder)
        m_parentalChanges = connect(holder, &HolderBase::changed, this, &ControlledContentScreenState::stateChanged);
    emit inputsChanged();
    emit stateChanged();
}

QObject *ControlledContentScreenState::dialogsObject() const
{
    return m_dialogs;
}

void ControlledContentScreenState::setDialogsObject(QObject *dialogs)
{
    setDialogs(qobject_cast<ParentalDialogs *>(dialogs));
}

void ControlledContentScreenState::setDialogs(ParentalDialogs *dialogs)
{
    if (dialogs == m_dialogs)
        return;
    m_dialogs = dialogs;
    emit inputsChanged();
}

void ControlledContentScreenState::setChannels(ChannelsHolder *holder)
{
    if (holder == m_channels)
        return;
    m_channels = holder;
    follow(holder, m_channelChanges);
}

void ControlledContentScreenState::setFilms(FilmsHolder *holder)
{
    if (holder == m_films)
        return;
    m_films = holder;
    m_filmUse = holder ? std::make_unique<CatalogueListUse<Film>>(holder) : nullptr;
    if (holder && m_unlocked)
        m_filmUse->loadAndFollow();
    follow(holder, m_filmChanges);
}

void ControlledContentScreenState::setSeries(SeriesHolder *holder)
{
    if (holder == m_series)
        return;
    m_series = holder;
    m_seriesUse = holder ? std::make_unique<CatalogueListUse<Series>>(holder) : nullptr;
    if (holder && m_unlocked)
        m_seriesUse->loadAndFollow();
    follow(holder, m_seriesChanges);
}

QString ControlledContentScreenState::lockedText() const
{
    const AppLocalizations &l10n = screenLocalizations();
    if (m_parental && m_parental->pinSet())
        return l10n.tx(QStringLiteral("Enter your code to reach the categories under parental control."),
                       QStringLiteral("Saisissez votre code pour accéder aux catégories sous contrôle parental."));
    return l10n.tx(QStringLiteral("Set a parental code first to use this section."),
                   QStringLiteral("Définissez d'abord un code parental pour utiliser cette section."));
}

QString ControlledContentScreenState::unlockLabel() const
{
    const AppLocalizations &l10n = screenLocalizations();
    if (m_parental && m_parental->pinSet())
        return l10n.tx(QStringLiteral("Enter the code"), QStringLiteral("Saisir le code"));
    return l10n.tx(QStringLiteral("Set the parental code"), QStringLiteral("Définir le code parental"));
}

bool ControlledContentScreenState::showsFilmAndSeriesRows() const
{
    return m_channels && m_channels->service().hasActiveXtreamPlaylist();
}

int ControlledContentScreenState::channelCategoryCount() const
{
    return m_channels ? hiddenCount(channelCategoryFields(m_channels->state())) : 0;
}

int ControlledContentScreenState::filmCategoryCount() const
{
    return m_films ? hiddenCount(m_films->state().browseFields()) : 0;
}

int ControlledContentScreenState::seriesCategoryCount() const
{
    return m_series ? hiddenCount(m_series->state().browseFields()) : 0;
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
    if (m_busy || m_unlocked || !m_dialogs || !m_parental)
        co_return;
    m_busy = true;
    emit stateChanged();
    QPointer<ControlledContentScreenState> self(this);
    QPointer<ParentalDialogs> dialogs(m_dialogs);
    bool granted = false;
    auto asking = ensureParentalAccess(m_dialogs, m_parental);
    granted = co_await asking;
    if (!self)
        co_return;
    m_busy = false;
    if (granted && dialogs && dialogs->isShown()) {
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

// --- ControlledCategoriesPageState

ControlledCategoriesPageState::ControlledCategoriesPageState(QObject *parent) : QAbstractListModel(parent) {}

void ControlledCategoriesPageState::setKind(CatalogueKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    attachHolders();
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

void ControlledCategoriesPageState::setParental(ParentalHolder *holder)
{
    if (holder == m_parental)
        return;
    m_parental = holder;
    emit inputsChanged();
}

QObject *ControlledCategoriesPageState::dialogsObject() const
{
    return m_dialogs;
}

void ControlledCategoriesPageState::setDialogsObject(QObject *dialogs)
{
    setDialogs(qobject_cast<ParentalDialogs *>(dialogs));
}

void ControlledCategoriesPageState::setDialogs(ParentalDialogs *dialogs)
{
    if (dialogs == m_dialogs)
        return;
    m_dialogs = dialogs;
    emit inputsChanged();
}

void ControlledCategoriesPageState::setChannels(ChannelsHolder *holder)
{
    if (holder == m_channels)
        return;
    m_channels = holder;
    attachHolders();
    emit inputsChanged();
}

void ControlledCategoriesPageState::setFilms(FilmsHolder *holder)
{
    if (holder == m_films)
        return;
    m_films = holder;
    attachHolders();
    emit inputsChanged();
}

void ControlledCategoriesPageState::setSeries(SeriesHolder *holder)
{
    if (holder == m_series)
        return;
    m_series = holder;
    attachHolders();
    emit inputsChanged();
}

void ControlledCategoriesPageState::attachHolders()
{
    QObject::disconnect(m_changes);
    HolderBase *holder = nullptr;
    switch (m_kind) {
    case CatalogueKind::live: holder = m_channels; break;
    case CatalogueKind::movies: holder = m_films; break;
    case CatalogueKind::series: holder = m_series; break;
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
        if (m_channels)
            rows = controlledCategoryRows(channelCategoryFields(m_channels->state()));
        break;
    case CatalogueKind::movies:
        if (m_films)
            rows = controlledCategoryRows(m_films->state().browseFields());
        break;
    case CatalogueKind::series:
        if (m_series)
            rows = controlledCategoryRows(m_series->state().browseFields());
        break;
    }
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    emit rowsChanged();
}

QString ControlledCategoriesPageState::title() const
{
    return controlledKindTitle(screenLocalizations(), m_kind);
}

int ControlledCategoriesPageState::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ControlledCategoriesPageState::data(const QModelIndex &index, int role) const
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

QHash<int, QByteArray> ControlledCategoriesPageState::roleNames() const
{
    return {{NameRole, "name"}, {CountRole, "count"}, {AdultRole, "adult"}};
}

void ControlledCategoriesPageState::openRow(int row)
{
    if (row < 0 || row >= count() || !m_actions)
        return;
    const QString &name = m_rows[size_t(row)].name;
    if (screenSizeOf(m_width) == ScreenSize::compact)
        m_actions->openListPage(m_kind, BrowseFilter::ofCategory(name));
    else
        m_actions->openCategoryPage(m_kind, name, kControlledTab);
}

void ControlledCategoriesPageState::holdRow(int row)
{
    if (row < 0 || row >= count())
        return;
    const ControlledCategoryRow &chosen = m_rows[size_t(row)];
    if (chosen.adult) {
        (m_notices ? *m_notices : notices()).showSnack(adultCategoriesNote(screenLocalizations()));
        return;
    }
    if (m_dialogs && m_parental)
        m_step = std::make_shared<QCoro::Task<void>>(releaseCategory(m_dialogs, m_parental, m_kind, chosen.name));
}

QCoro::Task<void> ControlledCategoriesPageState::lastStep()
{
    std::shared_ptr<QCoro::Task<void>> step = m_step;
    if (step)
        co_await *step;
}

} // namespace telvora
