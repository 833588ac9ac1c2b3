#pragma once
// The pages one group of browse screens opens from another's (a poster opens the details, a
// search result or a controlled category opens a channel page). Each group implements the
// pages it owns: details_pages.cpp, live_pages.cpp.

#include "catalogue/records.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace telvora {

class Navigator;
class ChannelsHolder;
class FilmsHolder;
class SeriesHolder;

// `tab` is the home destination the page belongs to (-1: shown alone, else inside the home
// frame); `plainRoute` pushes it without a transition. Each completes when the page closes.
QCoro::Task<void> openFilmDetails(Navigator &navigator, FilmsHolder &films, FilmPtr film, int tab, bool plainRoute);
QCoro::Task<void> openSeriesDetails(Navigator &navigator, SeriesHolder &series, SeriesPtr value, int tab,
                                    bool plainRoute);

// The channels of one category (a live category, or one released from parental control).
void openChannelCategoryPage(Navigator &navigator, ChannelsHolder &channels, const QString &category, int tab);

} // namespace telvora
