#include "library/category_order_screen.h"

#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"
#include "shell/ui/tap_tracker.h"

namespace telvora {

// --- ChannelsCategoryOrder

ChannelsCategoryOrder::ChannelsCategoryOrder(QObject *parent) : CategoryOrderSource(parent) {}

void ChannelsCategoryOrder::setHolder(ChannelsHolder *holder)
{
    if (holder == m_holder)
        return;
    QObject::disconnect(m_changes);
    m_holder = holder;
    if (holder)
        m_changes = connect(holder, &HolderBase::changed, this, &CategoryOrderSource::changed);
    emit holderChanged();
    emit changed();
}

QStringList ChannelsCategoryOrder::orderedCategories() const
{
    return m_holder ? *m_holder->state().categoryFields().orderedCategories() : QStringList();
}

bool ChannelsCategoryOrder::hasStoredOrder() const
{
    return m_holder && !m_holder->state().categoryOrder->isEmpty();
}

void ChannelsCategoryOrder::saveCategoryOrder(const QStringList &order)
{
    if (m_holder)
        m_holder->saveCategoryOrder(order);
}

// --- CategoryOrderRows

CategoryOrderRows::CategoryOrderRows(QObject *parent) : QAbstractListModel(parent) {}

void CategoryOrderRows::setNames(const QStringList &names)
{
    if (names == m_names)
        return;
    if (names.size() == m_names.size()) {
        // One row moved: the first and last places that differ are its old and new places.
        qsizetype a = 0;
        while (names[a] == m_names[a])
            ++a;
        qsizetype b = names.size() - 1;
        while (names[b] == m_names[b])
            --b;
        const bool movedDown = names[b] == m_names[a] && names.mid(a, b - a) == m_names.mid(a + 1, b - a);
        const bool movedUp = names[a] == m_names[b] && names.mid(a + 1, b - a) == m_names.mid(a, b - a);
        if (movedDown || movedUp) {
            moveName(int(movedDown ? a : b), int(movedDown ? b : a));
            return;
        }
    }
    const bool countChanges = names.size() != m_names.size();
    beginResetModel();
    m_names = names;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

bool CategoryOrderRows::moveName(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return false;
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_names.move(from, to);
    endMoveRows();
    // The first row's mark moves with the rows.
    const int low = qMin(from, to);
    if (low == 0)
        emit dataChanged(index(0), index(qMax(from, to)), {FirstRole});
    return true;
}

void CategoryOrderRows::setGrabbed(const QString &name)
{
    if (name == m_grabbed)
        return;
    const qsizetype before = m_names.indexOf(m_grabbed);
    const qsizetype after = m_names.indexOf(name);
    m_grabbed = name;
    for (qsizetype row : {before, after}) {
        if (row >= 0)
            emit dataChanged(index(int(row)), index(int(row)), {GrabbedRole});
    }
}

int CategoryOrderRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant CategoryOrderRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const QString &name = m_names[index.row()];
    switch (role) {
    case NameRole:
    case Qt::DisplayRole: return name;
    case GrabbedRole: return !m_grabbed.isEmpty() && name == m_grabbed;
    case FirstRole: return index.row() == 0;
    }
    return {};
}

QHash<int, QByteArray> CategoryOrderRows::roleNames() const
{
    return {{NameRole, "name"}, {GrabbedRole, "grabbed"}, {FirstRole, "first"}};
}

// --- CategoryOrderScreenState

CategoryOrderScreenState::CategoryOrderScreenState(QObject *parent)
    : QObject(parent), pointerCheck([] { return recentPointerDown(); }), m_rows(new CategoryOrderRows(this))
{
}

void CategoryOrderScreenState::setSource(CategoryOrderSource *source)
{
    if (source == m_source)
        return;
    QObject::disconnect(m_changes);
    m_source = source;
    if (source)
        m_changes = connect(source, &CategoryOrderSource::changed, this, &CategoryOrderScreenState::followSource);
    followSource();
    emit sourceChanged();
}

void CategoryOrderScreenState::followSource()
{
    if (m_dragging)
        return;
    m_rows->setNames(m_source ? m_source->orderedCategories() : QStringList());
}

QStringList CategoryOrderScreenState::displayedOrder() const
{
    return m_rows->names();
}

void CategoryOrderScreenState::setGrabbed(std::optional<QString> category)
{
    if (category == m_grabbed)
        return;
    m_grabbed = std::move(category);
    m_rows->setGrabbed(m_grabbed.value_or(QString()));
    emit grabbedChanged();
}

void CategoryOrderScreenState::saveOrder(const QStringList &order)
{
    if (m_source)
        m_source->saveCategoryOrder(order);
}

bool CategoryOrderScreenState::moveBy(const QString &category, int delta)
{
    QStringList order = displayedOrder();
    const qsizetype i = order.indexOf(category);
    if (i < 0)
        return false;
    const qsizetype j = i + delta;
    if (j < 0 || j >= order.size())
        return false;
    order.move(i, j);
    saveOrder(order);
    emit movedByKeys(category, delta);
    return true;
}

QString CategoryOrderScreenState::moveToTop(const QString &category)
{
    QStringList order = displayedOrder();
    const qsizetype i = order.indexOf(category);
    if (i <= 0)
        return QString();
    const QString follower = i + 1 < order.size() ? order[i + 1] : QString();
    order.move(i, 0);
    saveOrder(order);
    return follower;
}

void CategoryOrderScreenState::cancelGrab()
{
    setGrabbed(std::nullopt);
    const std::optional<QStringList> kept = std::exchange(m_orderAtGrab, std::nullopt);
    saveOrder(kept.value_or(QStringList()));
}

void CategoryOrderScreenState::reset()
{
    setGrabbed(std::nullopt);
    m_orderAtGrab.reset();
    saveOrder({});
}

void CategoryOrderScreenState::activate(const QString &category)
{
    if (m_grabbed == category) {
        // The moves were saved as they happened.
        setGrabbed(std::nullopt);
        m_orderAtGrab.reset();
        return;
    }
    if (pointerCheck && pointerCheck()) {
        moveToTop(category);
        return;
    }
    if (!displayedOrder().contains(category))
        return;
    m_orderAtGrab = m_source && m_source->hasStoredOrder() ? std::optional<QStringList>(displayedOrder()) : std::nullopt;
    setGrabbed(category);
}

bool CategoryOrderScreenState::handleKey(const QString &category, int key, int modifiers)
{
    const bool up = key == Qt::Key_Up;
    const bool down = key == Qt::Key_Down;
    if (m_grabbed != category) {
        if ((up || down) && (modifiers & Qt::ShiftModifier)) {
            moveBy(category, up ? -1 : 1);
            return true;
        }
        return false;
    }
    if (up || down) {
        moveBy(category, up ? -1 : 1);
        return true;
    }
    if (key == Qt::Key_Escape) {
        cancelGrab();
        return true;
    }
    return false;
}

bool CategoryOrderScreenState::back()
{
    if (!m_grabbed)
        return false;
    cancelGrab();
    return true;
}

void CategoryOrderScreenState::dragMove(int from, int to)
{
    m_dragging = true;
    m_rows->moveName(from, to);
}

void CategoryOrderScreenState::drop()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    const QStringList order = displayedOrder();
    saveOrder(order);
    followSource();
}

RouteSpec categoryOrderPage(CatalogueKind kind, QObject *source)
{
    RouteSpec spec;
    spec.screen = qmlModuleFile(QStringLiteral("Library"), QStringLiteral("CategoryOrderScreen.qml"));
    spec.kind = RouteKind::standard;
    spec.arguments = {{QStringLiteral("kind"), catalogueKindKey(kind)}};
    spec.pageProperties = {{QStringLiteral("source"), QVariant::fromValue(source)}};
    return spec;
}

void openCategoryOrder(Navigator &navigator, CatalogueKind kind, QObject *source)
{
    if (kind == CatalogueKind::live)
        navigator.pushNamedRoute(routes::categoryOrder);
    else
        navigator.pushRoute(categoryOrderPage(kind, source));
}

} // namespace telvora
