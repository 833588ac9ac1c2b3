/*
 * Feeds the preview panel's texts from two inputs, the selected series and the holder whose info
 * service supplies its details. The inputs may arrive in either order: the loader exists only
 * while there is a holder, and it gets the series once both are known. The getters keep no
 * results; they compute from the series and the loader's shown details at every read, so a loader
 * callback or a language change only has to emit changed.
 */
#include "browse/series_preview_state.h"

#include "browse/details_texts.h"
#include "browse/episode_rules.h"
#include "browse/film_details_state.h"
#include "browse/series_details_state.h"
#include "library/watch_progress.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/card_texts.h"

namespace telvora {

SeriesPreviewState::SeriesPreviewState(QObject *parent) : QObject(parent)
{
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &SeriesPreviewState::changed);
}

SeriesPreviewState::~SeriesPreviewState() = default;

void SeriesPreviewState::setSeriesHolder(SeriesHolder *holder)
{
    m_holder = holder;
    // The old loader was built on the previous holder's info service, so it goes before a new one
    // is made.
    m_loader.reset();
    if (holder) {
        m_loader = std::make_unique<SeriesPreviewLoader>(holder->infoService(), [this] { emit changed(); });
        if (m_series)
            m_loader->setItem(m_series);
    }
    emit inputsChanged();
    emit changed();
}

void SeriesPreviewState::setSeriesValue(const QVariant &value)
{
    setSeries(seriesFromVariant(value));
}

void SeriesPreviewState::setSeries(SeriesPtr series)
{
    m_series = std::move(series);
    // A series that comes before the holder just waits in m_series; setSeriesHolder hands it to
    // the loader later.
    if (m_loader && m_series)
        m_loader->setItem(m_series);
    emit inputsChanged();
    emit changed();
}

bool SeriesPreviewState::loading() const
{
    // Having no loader counts as loading too, so the panel never takes a missing holder for
    // finished details.
    return !m_loader || !m_loader->shown();
}

QString SeriesPreviewState::name() const
{
    return m_series ? m_series->name() : QString();
}

QString SeriesPreviewState::coverUrl() const
{
    return m_series ? m_series->cover().value_or(QString()) : QString();
}

QString SeriesPreviewState::ratingText() const
{
    return m_series ? ratingBadgeText(m_series->rating()) : QString();
}

QString SeriesPreviewState::metaLine() const
{
    if (!m_series)
        return {};
    // Until details are shown, the line is built from the series record and an empty SeriesInfo.
    return seriesPreviewMetaLine(browseLocalizations(),
                                 m_loader && m_loader->shown() ? *m_loader->shown() : SeriesInfo::empty(), *m_series);
}

QString SeriesPreviewState::synopsis() const
{
    return synopsisText(browseLocalizations(), m_loader && m_loader->shown() ? m_loader->shown()->details().plot : std::nullopt);
}

QString SeriesPreviewState::viewLabel() const
{
    return browseLocalizations().tx(QStringLiteral("View series"), QStringLiteral("Voir la série"));
}

QString SeriesPreviewState::watchedText() const
{
    if (!m_loader || !m_loader->shown())
        return {};
    const SeriesInfo &info = *m_loader->shown();
    const int watched = watchedEpisodeCount(info, std::nullopt, storedEpisodeProgress());
    // With 3 watched out of 10 episodes the text gets 3 and 10; with 0 watched it stays empty.
    return watched > 0 ? watchedCountText(browseLocalizations(), watched, int(info.episodes().size())) : QString();
}

} // namespace telvora
