// The programme guide verbs of the playlist service: when the stored guide of the active
// Xtream playlists is imported again, the imports themselves, and the programme search over it.

#include "base/clock.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/db_list.h"
#include "catalogue/programme_search.h"
#include "catalogue/search.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/text.h"
#include "sources/guide_import.h"
#include "sources/playlist_registry.h"
#include "sources/playlist_service.h"
#include "sources/source_texts.h"
#include "sources/sources_log.h"

#include <QHash>

#include <qcoro/qcorofuture.h>

namespace telvora {

QCoro::Task<void> PlaylistService::refreshGuide()
{
    const QList<Playlist> playlists = activeXtreamPlaylists();
    if (playlists.isEmpty())
        throw StateError(QStringLiteral("No Xtream playlist."));
    QStringList ids;
    for (const Playlist &playlist : playlists)
        ids.append(playlist.id);
    const QString signature = ids.join(QLatin1Char(','));
    // A file made again holds no guide, whatever was judged of the one before.
    const quint64 rebuilds = CatalogueDamageWatch::instance().rebuilds();
    if (guideSignature != signature || m_guideRebuilds != rebuilds) {
        m_guideRebuilds = rebuilds;
        guideFresh = false;
        guideOldest.reset();
        guideSignature = signature;
    }
    const qint64 now = appClock().nowMicros();
    if (!guideFresh) {
        std::optional<qint64> earliest;
        bool allFresh = true;
        for (const QString &id : ids) {
            const std::optional<CatalogueStamp> stamp = readCatalogueStamp(CatalogueKindDb::guide, id);
            if (!stamp || now - stamp->updatedAt >= kGuideStaleMicros) {
                allFresh = false;
                break;
            }
            earliest = std::min(earliest.value_or(stamp->updatedAt), stamp->updatedAt);
        }
        if (allFresh) {
            guideFresh = true;
            guideOldest = earliest;
        }
    }
    if (guideOldest && now - *guideOldest < kGuideRecheckMicros)
        co_return;
    if (guideRefresh && !guideFresh && m_guideRefreshSignature != signature) {
        // The running import is of other playlists: it leaves this set unjudged, so one of
        // this set follows it.
        QFuture<void> other = *guideRefresh;
        try {
            co_await other;
        } catch (...) {
            // Its own callers see its failure.
            qCDebug(lcSources, "the guide import of other playlists failed; this set's import follows");
        }
        QCoro::Task<void> again = refreshGuide();
        co_await again;
        co_return;
    }
    // Held here: an import that ends at once has already cleared guideRefresh.
    QFuture<void> running;
    if (guideRefresh) {
        running = *guideRefresh;
    } else {
        m_guideRefreshSignature = signature;
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        running = promise->future();
        guideRefresh = running;
        // Not waited for here: callers that need the guide wait on the shared future.
        runGuideRefresh(signature, ids, std::move(promise));
    }
    if (guideFresh)
        co_return; // the usable guide answers meanwhile; a failure in the background is dropped
    co_await running;
}

QCoro::Task<void> PlaylistService::runGuideRefresh(QString signature, QStringList playlistIds,
                                                   std::shared_ptr<QPromise<void>> promise)
{
    auto alive = m_alive;
    try {
        QCoro::Task<void> imports = importGuides(std::move(signature), std::move(playlistIds));
        co_await imports;
    } catch (...) {
        promise->setException(std::current_exception());
    }
    if (*alive)
        guideRefresh.reset();
    promise->finish();
}

QCoro::Task<void> PlaylistService::importGuides(QString signature, QStringList playlistIds)
{
    const QString invalidText = sourceText(m_language, QStringLiteral("The programme guide is not valid UTF-8."),
                                           QStringLiteral("Le guide des programmes n’est pas un texte UTF-8 valide."));
    const QString notAGuide = sourceText(m_language, QStringLiteral("The answer is not a programme guide."),
                                         QStringLiteral("La réponse n’est pas un guide des programmes."));
    const quint64 rebuilds = CatalogueDamageWatch::instance().rebuilds();
    auto alive = m_alive;
    int imported = 0;
    std::exception_ptr lastError;
    for (const QString &id : playlistIds) {
        // Gone while the previous guide downloaded: nothing more starts for it.
        endIfGone(alive);
        const std::optional<XtreamCredentials> credentials = PlaylistRegistry::credentialsOf(id);
        if (!credentials)
            continue;
        QFuture<qint64> job = importGuideInWorker(*credentials, kGuideWindowMinutes,
                                                  CatalogueTarget(CatalogueKindDb::guide, id), guideLimits, invalidText,
                                                  notAGuide);
        try {
            co_await job;
            ++imported;
        } catch (...) {
            // Passed on only when no playlist's guide came in; the text may be a panel's.
            qCDebug(lcSources, "the guide of one playlist could not be imported; the others go on");
            lastError = std::current_exception();
        }
    }
    endIfGone(alive);
    if (imported == 0) {
        if (lastError)
            std::rethrow_exception(lastError);
        throw StateError(QStringLiteral("No Xtream credentials."));
    }
    // When the active playlists changed meanwhile the written guides stay, but the next call
    // judges them again; so it does when the file was made again (the guides went with it).
    if (guideSignature != signature || CatalogueDamageWatch::instance().rebuilds() != rebuilds)
        co_return;
    guideFresh = true;
    guideOldest = appClock().nowMicros();
    dropGuideStamp();
    ++m_guideChanges;
    // Copied: a listener may remove itself.
    const auto listeners = m_guideChangesListeners;
    for (const auto &[id, listener] : listeners)
        listener(m_guideChanges);
}

int PlaylistService::addGuideChangesListener(GuideChangesListener listener)
{
    const int id = ++m_lastGuideListenerId;
    m_guideChangesListeners.emplace(id, std::move(listener));
    return id;
}

void PlaylistService::removeGuideChangesListener(int id)
{
    m_guideChangesListeners.erase(id);
}

std::optional<ProgrammeSearchQuery> PlaylistService::programmeSearchQuery(const QString &query,
                                                                          const ChannelListPtr &channels) const
{
    const QString q = lowerText(boundedSearchQuery(query).trimmed());
    if (!guideFresh || q.isEmpty())
        return std::nullopt;
    std::vector<std::pair<QString, qint64>> gens;
    for (const Playlist &playlist : activeXtreamPlaylists()) {
        if (const std::optional<CatalogueStamp> stamp = readCatalogueStamp(CatalogueKindDb::guide, playlist.id))
            gens.emplace_back(playlist.id, stamp->gen);
    }
    if (gens.empty())
        return std::nullopt;
    const qint64 now = appClock().nowMillis();
    ProgrammeSearchQuery search;
    if (channels && channels->form() == CatalogueList<Channel>::Form::paged) {
        const auto &list = static_cast<const DbList<Channel> &>(*channels);
        const SqlCondition where = list.filter().whereClause(QStringLiteral("c"));
        CatalogueQuery built = programmeSearchOnList(where.sql, where.args, q, now);
        search.sql = std::move(built.sql);
        search.params = std::move(built.params);
        search.mapRows = [](const CatalogueRows &rows) {
            ProgrammeSearchMatches matches;
            for (const DbRow &row : rows)
                matches.emplace_back(Channel::fromRow(row), Programme::fromRow(row));
            return matches;
        };
        return search;
    }
    CatalogueQuery built = programmeSearchInGuides(gens, q, now);
    search.sql = std::move(built.sql);
    search.params = std::move(built.params);
    const std::optional<QString> single = gens.size() == 1 ? std::optional<QString>(gens.front().first) : std::nullopt;
    search.mapRows = [channels, single](const CatalogueRows &rows) {
        // Latest start first, so each key ends with its earliest-starting programme.
        QHash<QString, ProgrammePtr> byKey;
        for (const DbRow &row : rows)
            byKey.insert(row.text(QStringLiteral("playlist")) + QLatin1Char('|') + row.text(QStringLiteral("channel")),
                         Programme::fromRow(row));
        ProgrammeSearchMatches matches;
        const qsizetype length = channels ? channels->length() : 0;
        for (qsizetype i = 0; i < length && matches.size() < size_t(kProgrammeSearchLimit); ++i) {
            const ChannelPtr channel = channels->at(i);
            const std::optional<QString> playlist = channel->source() ? channel->source() : single;
            if (!playlist || !channel->epgChannelId())
                continue;
            const auto found = byKey.constFind(*playlist + QLatin1Char('|') + *channel->epgChannelId());
            if (found != byKey.constEnd())
                matches.emplace_back(channel, *found);
        }
        return matches;
    };
    return search;
}

} // namespace telvora
