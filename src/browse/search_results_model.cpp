/*
 * Turns the search's flat list of rows into the lines a QML list draws. Neighbouring rows of one
 * kind become a group, each group is cut into lines by the column counts, and the model serves one
 * model row per line. The model keeps a reference to the rows and stores only positions in them,
 * so rowsReplaced() has to follow every replacement of the rows. The fields of a row are not
 * stored: they are made from the row at each read.
 */
#include "browse/search_results_model.h"

#include "base/clock.h"
#include "catalogue/programme.h"

#include <algorithm>

namespace telvora {

namespace {

// Headings, categories, programmes, notes and loading rows all fall through to the list kind, so
// any of them standing between two runs of tiles ends the first grid.
SearchRowGroup::Kind groupKindOf(const SearchRow &row)
{
    if (std::holds_alternative<ChannelRow>(row))
        return SearchRowGroup::Kind::channels;
    if (std::holds_alternative<FilmRow>(row))
        return SearchRowGroup::Kind::films;
    if (std::holds_alternative<SeriesRow>(row))
        return SearchRowGroup::Kind::series;
    return SearchRowGroup::Kind::list;
}

QString groupKindName(SearchRowGroup::Kind kind)
{
    switch (kind) {
    case SearchRowGroup::Kind::channels:
        return QStringLiteral("channels");
    case SearchRowGroup::Kind::films:
        return QStringLiteral("films");
    case SearchRowGroup::Kind::series:
        return QStringLiteral("series");
    case SearchRowGroup::Kind::list:
        break;
    }
    return QStringLiteral("list");
}

QVariant optionalRating(const std::optional<double> &rating)
{
    return rating ? QVariant(*rating) : QVariant();
}

} // namespace

std::vector<SearchRowGroup> groupSearchRows(const SearchRows &rows)
{
    // The rows heading, channel, channel, channel, film give {list, 0, 1}, {channels, 1, 3},
    // {films, 4, 1}: the groups follow each other without gaps or overlaps.
    std::vector<SearchRowGroup> groups;
    for (int i = 0; i < int(rows.size()); ++i) {
        const SearchRowGroup::Kind kind = groupKindOf(rows[size_t(i)]);
        // Only the last group is compared, which keeps the order of the rows; a kind that comes
        // back after another one opens a new group.
        if (!groups.empty() && groups.back().kind == kind)
            ++groups.back().count;
        else
            groups.push_back({kind, i, 1});
    }
    return groups;
}

std::vector<SearchResultLine> searchResultLines(const std::vector<SearchRowGroup> &groups, int channelColumns,
                                                int posterColumns)
{
    std::vector<SearchResultLine> lines;
    for (const SearchRowGroup &g : groups) {
        // The lower bound of 1 keeps the loop below advancing; a step of 0 would never end it.
        int perLine = 1;
        if (g.kind == SearchRowGroup::Kind::channels)
            perLine = std::max(1, channelColumns);
        else if (g.kind != SearchRowGroup::Kind::list)
            perLine = std::max(1, posterColumns);
        // A group with first 1 and count 5 at two tiles per line gives the lines (1, 2), (3, 2)
        // and (5, 1); the minimum shortens the last one.
        for (int first = g.first; first < g.first + g.count; first += perLine)
            lines.push_back({g.kind, first, std::min(perLine, g.first + g.count - first)});
    }
    return lines;
}

QString sectionHeaderText(const SectionHeaderRow &row)
{
    return row.title + QStringLiteral(" · ") + QString::number(row.count) + (row.more ? QStringLiteral("+") : QString());
}

QString searchProgrammeLine(const ProgrammeRow &row)
{
    // First-strong isolate and its closing mark: the times after a right-to-left name would
    // otherwise take its direction and read stop before start.
    return QChar(0x2068) + row.channel->displayName() + QChar(0x2069) + QStringLiteral(" · ") +
           formatClockTime(row.programme->start()) + QStringLiteral(" – ") + formatClockTime(row.programme->stop());
}

SearchRowFields searchRowFields(const SearchRow &row)
{
    // Fields that a row's type does not set keep their defaults, so a reader has to go by the type
    // first.
    SearchRowFields f;
    if (const auto *r = std::get_if<SectionHeaderRow>(&row)) {
        f.type = QStringLiteral("header");
        f.text = sectionHeaderText(*r);
    } else if (const auto *r = std::get_if<CategoryRow>(&row)) {
        f.type = QStringLiteral("category");
        f.text = r->name;
        f.itemCount = r->count;
        f.live = r->kind == CatalogueKind::live;
    } else if (const auto *r = std::get_if<ChannelRow>(&row)) {
        f.type = QStringLiteral("channel");
        f.text = r->channel->displayName();
        f.channel = ChannelItem(r->channel);
    } else if (const auto *r = std::get_if<ProgrammeRow>(&row)) {
        f.type = QStringLiteral("programme");
        f.text = r->programme->title();
        f.detail = searchProgrammeLine(*r);
        // The share already aired is computed at the moment of this call, and the model sends no
        // later signal as time passes.
        f.progress = r->programme->progressAt(appClock().nowMicros());
        f.channel = ChannelItem(r->channel);
    } else if (const auto *r = std::get_if<FilmRow>(&row)) {
        f.type = QStringLiteral("film");
        f.text = r->film->name();
        f.key = r->film->id();
        f.image = r->film->poster().value_or(QString());
        f.rating = optionalRating(r->film->rating());
    } else if (const auto *r = std::get_if<SeriesRow>(&row)) {
        f.type = QStringLiteral("series");
        f.text = r->series->name();
        f.key = r->series->id();
        f.image = r->series->cover().value_or(QString());
        f.rating = optionalRating(r->series->rating());
    } else if (const auto *r = std::get_if<NoteRow>(&row)) {
        f.type = QStringLiteral("note");
        f.text = r->text;
        f.retry = r->retry;
    } else {
        // std::get throws when the variant holds another type, so a new kind of row needs its own
        // branch before this one.
        f.type = QStringLiteral("loading");
        f.text = std::get<LoadingRow>(row).text;
    }
    return f;
}

SearchResultsModel::SearchResultsModel(const std::optional<SearchRows> &rows, QObject *parent)
    : QAbstractListModel(parent), m_rows(rows)
{
}

void SearchResultsModel::setChannelColumns(int columns)
{
    // A reset makes an attached view start over, so an unchanged column count must not cause one.
    if (columns == m_channelColumns)
        return;
    m_channelColumns = columns;
    rowsReplaced();
    emit columnsChanged();
}

void SearchResultsModel::setPosterColumns(int columns)
{
    if (columns == m_posterColumns)
        return;
    m_posterColumns = columns;
    rowsReplaced();
    emit columnsChanged();
}

std::vector<SearchResultLine> SearchResultsModel::makeLines() const
{
    if (!m_rows)
        return {};
    return searchResultLines(groupSearchRows(*m_rows), m_channelColumns, m_posterColumns);
}

void SearchResultsModel::rowsReplaced()
{
    // The lines are swapped between the two reset calls, so that views drop their old indexes
    // before they read the new lines.
    beginResetModel();
    m_lines = makeLines();
    endResetModel();
}

SearchRowFields SearchResultsModel::row(int index) const
{
    // The index counts search rows, not model rows, and is checked against the current rows rather
    // than the lines.
    if (!m_rows || index < 0 || index >= int(m_rows->size()))
        return {};
    return searchRowFields((*m_rows)[size_t(index)]);
}

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a line, and lines have no children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    const SearchResultLine &line = m_lines[size_t(index.row())];
    switch (role) {
    case KindRole:
        return groupKindName(line.kind);
    case FirstRole:
        return line.first;
    case CountRole:
        return line.count;
    case RowRole:
        // Only the line's first row travels in this role; tile k of a grid line is read with
        // row(first + k).
        return QVariant::fromValue(row(line.first));
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchResultsModel::roleNames() const
{
    return {{KindRole, "kind"}, {FirstRole, "first"}, {CountRole, "count"}, {RowRole, "row"}};
}

} // namespace telvora
