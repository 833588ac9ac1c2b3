#pragma once
// The search screen's results as QML reads them: one model row per line of the result list (a
// run of grid tiles or one list row), so that the list makes only the lines it shows. A line's
// roles carry its first search row's fields; the tiles of a grid line read theirs with `row`.

#include "browse/catalogue_search.h"
#include "catalogue/channel_item.h"

#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace telvora {

// Consecutive rows shown together: channels as a channel grid, films and series as poster
// grids, every other row in a list.
struct SearchRowGroup {
    enum class Kind { channels, films, series, list };
    Kind kind = Kind::list;
    int first = 0;
    int count = 0;
    bool operator==(const SearchRowGroup &) const = default;
};
std::vector<SearchRowGroup> groupSearchRows(const SearchRows &rows);

// One line of the result list: a row of a grid (up to its column count of tiles) or one list
// row.
struct SearchResultLine {
    SearchRowGroup::Kind kind = SearchRowGroup::Kind::list;
    int first = 0;
    int count = 0;
    bool operator==(const SearchResultLine &) const = default;
};
// Columns below 1 count as 1.
std::vector<SearchResultLine> searchResultLines(const std::vector<SearchRowGroup> &groups, int channelColumns,
                                                int posterColumns);

// A heading's text: title " · " count, "100+" when more items matched than the page shows.
QString sectionHeaderText(const SectionHeaderRow &row);
// A programme row's second line: the channel's display name, " · ", start " – " stop. The name
// is isolated from the times so that a right-to-left name does not reorder them.
QString searchProgrammeLine(const ProgrammeRow &row);

// What the screen shows of one search row.
class SearchRowFields {
    Q_GADGET
    QML_VALUE_TYPE(searchRow)
    // "header", "category", "channel", "programme", "film", "series", "note" or "loading".
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString text MEMBER text)
    // A programme's second line.
    Q_PROPERTY(QString detail MEMBER detail)
    // A programme's part already on air, 0 to 1.
    Q_PROPERTY(double progress MEMBER progress)
    // A category's items.
    Q_PROPERTY(qint64 itemCount MEMBER itemCount)
    // A category of channels.
    Q_PROPERTY(bool live MEMBER live)
    // A notice with a retry button.
    Q_PROPERTY(bool retry MEMBER retry)
    // Channel and programme rows.
    Q_PROPERTY(telvora::ChannelItem channel MEMBER channel)
    // Films and series: their key, image and rating (undefined without one).
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString image MEMBER image)
    Q_PROPERTY(QVariant rating MEMBER rating)

public:
    QString type;
    QString text;
    QString detail;
    double progress = 0;
    qint64 itemCount = 0;
    bool live = false;
    bool retry = false;
    ChannelItem channel;
    QString key;
    QString image;
    QVariant rating;
};
SearchRowFields searchRowFields(const SearchRow &row);

class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the search screen state's results")
    // The grids' column counts, which the screen's layout gives; the lines follow them.
    Q_PROPERTY(int channelColumns READ channelColumns WRITE setChannelColumns NOTIFY columnsChanged)
    Q_PROPERTY(int posterColumns READ posterColumns WRITE setPosterColumns NOTIFY columnsChanged)

public:
    enum Role {
        // "channels", "films", "series" or "list".
        KindRole = Qt::UserRole + 1,
        // The line's first search row and its number of rows.
        FirstRole,
        CountRole,
        // The first row's fields (a searchRow).
        RowRole,
    };

    // `rows` belongs to the state that owns the model; it tells each change with rowsReplaced().
    explicit SearchResultsModel(const std::optional<SearchRows> &rows, QObject *parent = nullptr);

    int channelColumns() const { return m_channelColumns; }
    int posterColumns() const { return m_posterColumns; }
    void setChannelColumns(int columns);
    void setPosterColumns(int columns);
    // After each new list of rows: every line is made again (the new lines may equal the old).
    void rowsReplaced();

    const std::vector<SearchResultLine> &lines() const { return m_lines; }
    // The fields of the search row `index` (a tile of a grid line); empty out of range.
    Q_INVOKABLE telvora::SearchRowFields row(int index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void columnsChanged();

private:
    std::vector<SearchResultLine> makeLines() const;

    const std::optional<SearchRows> &m_rows;
    std::vector<SearchResultLine> m_lines;
    int m_channelColumns = 1;
    int m_posterColumns = 1;
};

} // namespace telvora
