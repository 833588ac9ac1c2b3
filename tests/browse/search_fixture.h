#pragma once
// The pieces of the search tests: a programme guide whose loads the test finishes, and the rows
// of a search written out one line each.

#include "base/errors.h"
#include "browse/catalogue_search.h"
#include "browse/search_results_model.h"

#include <QPromise>
#include <QScopeGuard>

#include <qcoro/qcorofuture.h>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace telvora::test {

class FakeSearchGuide final : public SearchGuide {
public:
    bool xtream = true;
    // The programme on now per channel URL.
    std::map<QString, ProgrammePtr> programmes;
    int refreshCalls = 0;

    bool hasActiveXtreamPlaylist() const override { return xtream; }
    QCoro::Task<void> refreshGuide() override
    {
        ++refreshCalls;
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_pending.push_back(promise);
        const std::shared_ptr<int> running = m_running;
        ++*running;
        const auto ended = qScopeGuard([running] { --*running; });
        auto answer = promise->future();
        co_await answer;
    }
    int guideChanges() const override { return m_changes; }
    int addGuideChangesListener(GuideChangesListener listener) override
    {
        m_listeners.emplace(++m_lastId, std::move(listener));
        return m_lastId;
    }
    void removeGuideChangesListener(int id) override { m_listeners.erase(id); }
    size_t listenerCount() const { return m_listeners.size(); }
    // The programmes on the given channels whose title contains the query, in list order; run
    // through the reader like the real query.
    std::optional<ProgrammeSearchQuery> programmeSearchQuery(const QString &query,
                                                             const ChannelListPtr &channels) const override
    {
        const QString q = query.trimmed().toLower();
        auto programmes = this->programmes;
        ProgrammeSearchQuery search{QStringLiteral("SELECT 1 AS one"), {}, {}};
        search.mapRows = [q, channels, programmes](const CatalogueRows &) {
            ProgrammeSearchMatches matches;
            for (qsizetype i = 0; i < channels->length(); ++i) {
                const ChannelPtr channel = channels->at(i);
                const auto found = programmes.find(channel->url());
                if (found != programmes.end() && found->second->title().toLower().contains(q))
                    matches.emplace_back(channel, found->second);
            }
            return matches;
        };
        return search;
    }

    int pendingRefreshes() const { return int(m_pending.size()); }
    // Loads whose waiter has not resumed yet, ended or not.
    int runningRefreshes() const { return *m_running; }
    // Ends the oldest load, as a success or a failure.
    void finishRefresh(bool ok)
    {
        finishRefreshWith(ok ? nullptr : std::make_exception_ptr(StateError(QStringLiteral("No Xtream playlist."))));
    }
    // Ends the oldest load with that failure, or as a success without one.
    void finishRefreshWith(std::exception_ptr failure)
    {
        const std::shared_ptr<QPromise<void>> promise = m_pending.front();
        m_pending.erase(m_pending.begin());
        if (failure)
            promise->setException(failure);
        promise->finish();
    }
    void raiseGuideChanges()
    {
        ++m_changes;
        const auto listeners = m_listeners;
        for (const auto &[id, listener] : listeners)
            listener(m_changes);
    }

private:
    std::vector<std::shared_ptr<QPromise<void>>> m_pending;
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
    int m_changes = 0;
    int m_lastId = 0;
    std::map<int, GuideChangesListener> m_listeners;
};

// One line per row; a run of more than five channel rows is one line with its first and last
// names and its length.
inline QStringList describeRows(const SearchRows &rows)
{
    QStringList out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const SearchRow &row = rows[i];
        if (const auto *r = std::get_if<SectionHeaderRow>(&row)) {
            out << QStringLiteral("H ") + sectionHeaderText(*r);
        } else if (const auto *r = std::get_if<CategoryRow>(&row)) {
            const char *kind = r->kind == CatalogueKind::live ? "live" : r->kind == CatalogueKind::movies ? "movies" : "series";
            out << QStringLiteral("C %1 (%2) %3").arg(r->name).arg(r->count).arg(QLatin1String(kind));
        } else if (std::holds_alternative<ChannelRow>(row)) {
            size_t end = i;
            while (end < rows.size() && std::holds_alternative<ChannelRow>(rows[end]))
                ++end;
            if (end - i > 5) {
                out << QStringLiteral("ch %1 … %2 (%3)")
                           .arg(std::get<ChannelRow>(rows[i]).channel->name(),
                                std::get<ChannelRow>(rows[end - 1]).channel->name())
                           .arg(end - i);
                i = end - 1;
            } else {
                out << QStringLiteral("ch ") + std::get<ChannelRow>(row).channel->name();
            }
        } else if (const auto *r = std::get_if<ProgrammeRow>(&row)) {
            out << QStringLiteral("p %1: %2").arg(r->channel->name(), r->programme->title());
        } else if (const auto *r = std::get_if<FilmRow>(&row)) {
            out << QStringLiteral("f ") + r->film->name();
        } else if (const auto *r = std::get_if<SeriesRow>(&row)) {
            out << QStringLiteral("s ") + r->series->name();
        } else if (const auto *r = std::get_if<NoteRow>(&row)) {
            out << (r->retry ? QStringLiteral("N! ") : QStringLiteral("N ")) + r->text;
        } else {
            out << QStringLiteral("L ") + std::get<LoadingRow>(row).text;
        }
    }
    return out;
}

} // namespace telvora::test
