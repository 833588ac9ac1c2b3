#pragma once
// One query of the search screen over the active catalogue: channel categories, channels,
// programmes on now, film and series categories, films and series, each kind searched at the
// same time and the answers turned into one ordered list of rows with headings and notices.
// Only the visible part of each catalogue is searched. Lists held in memory are searched here
// on the UI thread; paged lists by the catalogue's name search on the reader, and programmes by
// the guide's query on the reader.

#include "browse/catalogue_state.h"
#include "catalogue/kinds.h"
#include "catalogue/programme.h"
#include "catalogue/records.h"
#include "library/channels_state.h"
#include "sources/playlist_service.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace telvora {

class AppLocalizations;

// The chips of the search screen, in display order, and the sections each includes.
enum class SearchScope { all, categories, channels, programs, movies, movieCategories, series, seriesCategories };
// The programme guide of one search screen; diskFull is a failure the disk could not hold.
enum class GuideStatus { idle, loading, ready, failed, diskFull };

// At most this many items per kind; one more match sets "more".
inline constexpr int kSearchKindLimit = 100;

template <typename T>
struct KindResult {
    std::vector<RecordPtr<T>> rows;
    bool more = false;
};

using ChannelZapList = std::shared_ptr<const std::vector<ChannelPtr>>;

struct SectionHeaderRow {
    QString title;
    int count = 0;
    // More items matched than the page holds.
    bool more = false;
};
struct CategoryRow {
    QString name;
    qsizetype count = 0;
    CatalogueKind kind = CatalogueKind::live;
};
struct ChannelRow {
    ChannelPtr channel;
    // Every channel result of the search: the zapping list.
    ChannelZapList list;
};
struct ProgrammeRow {
    ChannelPtr channel;
    ProgrammePtr programme;
    // The channels of every programme result, in result order.
    ChannelZapList list;
};
struct FilmRow {
    FilmPtr film;
};
struct SeriesRow {
    SeriesPtr series;
};
struct NoteRow {
    QString text;
    // Only the guide failure offers Retry.
    bool retry = false;
};
struct LoadingRow {
    QString text;
};

using SearchRow = std::variant<SectionHeaderRow, CategoryRow, ChannelRow, ProgrammeRow, FilmRow, SeriesRow, NoteRow,
                               LoadingRow>;
using SearchRows = std::vector<SearchRow>;

// What the search reads and starts of the programme guide; the playlist service behind the
// channels holder in the program (PlaylistSearchGuide), a stand-in in tests.
class SearchGuide {
public:
    virtual ~SearchGuide() = default;
    virtual bool hasActiveXtreamPlaylist() const = 0;
    // Completes once the guide is usable; fails when it could not be brought up to date.
    virtual QCoro::Task<void> refreshGuide() = 0;
    virtual int guideChanges() const = 0;
    virtual int addGuideChangesListener(GuideChangesListener listener) = 0;
    virtual void removeGuideChangesListener(int id) = 0;
    // None while the guide cannot be searched for the query.
    virtual std::optional<ProgrammeSearchQuery> programmeSearchQuery(const QString &query,
                                                                     const ChannelListPtr &channels) const = 0;
};

class PlaylistSearchGuide final : public SearchGuide {
public:
    // The service must outlive this.
    explicit PlaylistSearchGuide(PlaylistService &service) : m_service(&service) {}
    bool hasActiveXtreamPlaylist() const override { return m_service->hasActiveXtreamPlaylist(); }
    QCoro::Task<void> refreshGuide() override { return m_service->refreshGuide(); }
    int guideChanges() const override { return m_service->guideChanges(); }
    int addGuideChangesListener(GuideChangesListener listener) override
    {
        return m_service->addGuideChangesListener(std::move(listener));
    }
    void removeGuideChangesListener(int id) override { m_service->removeGuideChangesListener(id); }
    std::optional<ProgrammeSearchQuery> programmeSearchQuery(const QString &query,
                                                             const ChannelListPtr &channels) const override
    {
        return m_service->programmeSearchQuery(query, channels);
    }

private:
    PlaylistService *m_service;
};

// The in-memory name search of a list's view: the given categories in order, then the rows
// without a category, each category's ranked rows, the rows whose lower-case name contains the
// (lower-case) query; stops at the 101st match. Categories not given are never visited.
template <typename T>
KindResult<T> searchGroups(CatalogueView<T> &view, const QString &lowerQuery, const QStringList &categories,
                           const UsageMapPtr &itemUsage);
inline KindResult<Channel> searchChannelGroups(CatalogueView<Channel> &view, const QString &lowerQuery,
                                               const QStringList &categories, const UsageMapPtr &itemUsage)
{
    return searchGroups(view, lowerQuery, categories, itemUsage);
}
inline KindResult<Film> searchFilmGroups(CatalogueView<Film> &view, const QString &lowerQuery,
                                         const QStringList &categories, const UsageMapPtr &itemUsage)
{
    return searchGroups(view, lowerQuery, categories, itemUsage);
}
inline KindResult<Series> searchSeriesGroups(CatalogueView<Series> &view, const QString &lowerQuery,
                                             const QStringList &categories, const UsageMapPtr &itemUsage)
{
    return searchGroups(view, lowerQuery, categories, itemUsage);
}

// The search of a list, whichever its form: a paged list on the reader, any other in memory.
template <typename T>
QCoro::Task<KindResult<T>> searchCatalogueList(CatalogueListPtr<T> list, QString lowerQuery, QStringList categories,
                                               UsageMapPtr itemUsage);

// The programmes on now whose title contains the query, on the given channels, through the
// reader; empty when the guide gives no query.
QCoro::Task<ProgrammeSearchMatches> searchProgrammes(const SearchGuide &guide, QString query, ChannelListPtr channels);

struct SearchRequest {
    // Trimmed, not empty.
    QString query;
    SearchScope scope = SearchScope::all;
    GuideStatus guideStatus = GuideStatus::idle;
    ChannelsState channels;
    FilmsState films;
    SeriesState series;
};

// The rows of one query; never empty. Fails when any kind's search fails.
QCoro::Task<SearchRows> searchCatalogues(SearchRequest request, const SearchGuide &guide,
                                         const AppLocalizations &language);

// "No results for “q”." in the language.
QString noResultText(const QString &query, const AppLocalizations &language);

} // namespace telvora
