/*
 * Presents a channel, film or series list to Qt views through one set of roles. The model holds
 * one list in a variant; data() visits it, fetches the row without throwing, and overload
 * resolution on the row's type picks the function that maps a role to a value. Rows are not copied
 * into the model, so a paged list may read the database during a view's call. A row that cannot be
 * read gives an empty value and one queued signal.
 */
#include "catalogue/catalogue_list_model.h"

#include "catalogue/catalogue_log.h"
#include "catalogue/channel_item.h"
#include "catalogue/times.h"

namespace telvora {

namespace {

QVariant optional(const std::optional<QString> &text)
{
    // An absent text becomes an invalid QVariant, which QML sees as undefined, and so stays
    // distinct from an empty string.
    return text ? QVariant(*text) : QVariant();
}

QVariant rowValue(const ChannelPtr &row, int role)
{
    const Channel &c = *row;
    switch (role) {
    case CatalogueListModel::ChannelRole: return QVariant::fromValue(ChannelItem(row));
    // A channel is identified by its URL, so both roles share one answer.
    case CatalogueListModel::KeyRole:
    case CatalogueListModel::UrlRole: return c.url();
    case Qt::DisplayRole:
    case CatalogueListModel::NameRole: return c.name();
    case CatalogueListModel::DisplayNameRole: return c.displayName();
    case CatalogueListModel::CategoryRole: return optional(c.category());
    case CatalogueListModel::ImageRole: return optional(c.logo());
    case CatalogueListModel::SourceRole: return optional(c.source());
    default: return {};
    }
}

// Films and series share these accessors except for the picture, which the caller passes in:
// poster() for a film, cover() for a series. The URL and channel roles fall through to the empty
// value.
template <typename T>
QVariant videoValue(const T &v, int role, const std::optional<QString> &image)
{
    switch (role) {
    case CatalogueListModel::KeyRole: return v.id();
    case Qt::DisplayRole:
    case CatalogueListModel::NameRole:
    case CatalogueListModel::DisplayNameRole: return v.name();
    case CatalogueListModel::CategoryRole: return optional(v.category());
    case CatalogueListModel::ImageRole: return optional(image);
    // A missing rating stays apart from a rating of 0.
    case CatalogueListModel::RatingRole: return v.rating() ? QVariant(*v.rating()) : QVariant();
    case CatalogueListModel::AddedRole: return v.addedMillis() ? QVariant(*v.addedMillis()) : QVariant();
    case CatalogueListModel::SourceRole: return optional(v.source());
    default: return {};
    }
}

QVariant rowValue(const FilmPtr &row, int role)
{
    const Film &f = *row;
    return videoValue(f, role, f.poster());
}

QVariant rowValue(const SeriesPtr &row, int role)
{
    const Series &s = *row;
    return videoValue(s, role, s.cover());
}

} // namespace

CatalogueListModel::CatalogueListModel(AnyList list, QObject *parent) : QAbstractListModel(parent), m_list(std::move(list))
{
}

int CatalogueListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has rows only under the invalid root index; answering for a valid parent would
    // make each row look like a parent.
    if (parent.isValid())
        return 0;
    // Qt counts rows in int while lists use qsizetype, so a longer list is cut at INT_MAX instead
    // of wrapping to a negative count.
    return std::visit([](const auto &list) { return list ? int(std::min<qsizetype>(list->length(), INT_MAX)) : 0; },
                      m_list);
}

QVariant CatalogueListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return {};
    return std::visit(
        [&](const auto &list) -> QVariant {
            if (!list)
                return {};
            const auto row = list->tryAt(index.row());
            if (!row) {
                tellUnreadable();
                return {};
            }
            // The view calls this from inside Qt, which exceptions must not pass through, so a
            // failing accessor costs only this one value.
            try {
                return rowValue(row, role);
            } catch (...) {
                qCDebug(lcCatalogue, "a value of catalogue row %d could not be read", index.row());
                return {};
            }
        },
        m_list);
}

void CatalogueListModel::tellUnreadable() const
{
    // A view asks for several roles of many rows: 20 unreadable rows with 5 roles would otherwise
    // send 100 signals.
    if (m_unreadableTold)
        return;
    m_unreadableTold = true;
    qCDebug(lcCatalogue, "a row of a catalogue list could not be read");
    // Queued: the view is in the middle of its read; the holder's reopening comes after it.
    QMetaObject::invokeMethod(const_cast<CatalogueListModel *>(this), &CatalogueListModel::rowUnreadable,
                              Qt::QueuedConnection);
}

QHash<int, QByteArray> CatalogueListModel::roleNames() const
{
    // This map replaces the base class's, so Qt::DisplayRole has no QML name here; delegates reach
    // the same text through "name".
    return {
        {KeyRole, "key"},       {NameRole, "name"},     {DisplayNameRole, "displayName"},
        {CategoryRole, "category"}, {ImageRole, "image"}, {UrlRole, "url"},
        {RatingRole, "rating"}, {AddedRole, "added"},   {SourceRole, "source"},
        {ChannelRole, "channel"},
    };
}

} // namespace telvora
