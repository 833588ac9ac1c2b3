#pragma once
// What tells the films screen and list pages from the series ones, beyond their texts: the
// holder, the home tab, what a tap and a long press on a poster do, and the category steps.

#include "browse/catalogue_screen_actions.h"
#include "browse/catalogue_screen_texts.h"
#include "browse/films_holder.h"
#include "browse/series_holder.h"
#include "library/parental_flows.h"
#include "library/usage_store.h"
#include "shell/ui/notice_center.h"

#include <qcoro/qcorotask.h>

namespace telvora {

// Toggles the item among the favourites, then hides the current notice and shows the item's
// name followed by " added to favorites" or " removed from favorites" for 2 s.
inline constexpr int kFavoriteNoticeMs = 2'000;
template <typename T>
void toggleFavoriteWithNotice(CatalogueHolder<T> &holder, const T &item, NoticeCenter &notices,
                              const AppLocalizations &l10n)
{
    const bool added = holder.toggleFavorite(item);
    notices.show(item.name() + favoriteNoticeTail(l10n, added), kFavoriteNoticeMs, true);
}

template <typename T>
struct CatalogueScreenKind;

template <>
struct CatalogueScreenKind<Film> {
    using Holder = FilmsHolder;
    static constexpr CatalogueKind kind = CatalogueKind::movies;
    // "/films": the list pages open their details pages in it.
    static constexpr int tab = 2;
    // A long press on a poster toggles the favourite, with its notice.
    static constexpr bool longPressTogglesFavorite = true;
    // Compact, a tap on a poster opens the details at once; wide, the first tap previews.
    static constexpr bool compactTapOpensDetails = true;

    static void recordCategoryUse(const QString &category) { recordFilmCategoryUse(category); }
    static QCoro::Task<void> putCategoryUnderControl(ParentalDialogs *dialogs, ParentalHolder *parental,
                                                     QString category, CategorySelection selection)
    {
        return putFilmCategoryUnderControl(dialogs, parental, std::move(category), std::move(selection));
    }
    static void openDetails(CatalogueScreenActions &actions, const Film &film, int tab, bool plainRoute)
    {
        actions.openFilmDetails(film, tab, plainRoute);
    }
    // A tap on the previewed poster: the film counts as opened, then plays.
    static QCoro::Task<void> openPreviewed(CatalogueScreenActions &actions, CatalogueHolder<Film> *holder,
                                           const Film &film)
    {
        if (holder)
            holder->recordOpened(film);
        return actions.playFilmAskingResume(film);
    }
};

template <>
struct CatalogueScreenKind<Series> {
    using Holder = SeriesHolder;
    static constexpr CatalogueKind kind = CatalogueKind::series;
    // "/series".
    static constexpr int tab = 3;
    static constexpr bool longPressTogglesFavorite = false;
    // Compact or wide, the first tap previews.
    static constexpr bool compactTapOpensDetails = false;

    static void recordCategoryUse(const QString &category) { recordSeriesCategoryUse(category); }
    static QCoro::Task<void> putCategoryUnderControl(ParentalDialogs *dialogs, ParentalHolder *parental,
                                                     QString category, CategorySelection selection)
    {
        return putSeriesCategoryUnderControl(dialogs, parental, std::move(category), std::move(selection));
    }
    // The task of the details page is not waited for.
    static void openDetails(CatalogueScreenActions &actions, const Series &series, int tab, bool plainRoute)
    {
        actions.openSeriesDetails(series, tab, plainRoute);
    }
    // A tap on the previewed poster: the series' details page (plain route), until it closes.
    static QCoro::Task<void> openPreviewed(CatalogueScreenActions &actions, CatalogueHolder<Series> *,
                                           const Series &series)
    {
        return actions.openSeriesDetails(series, tab, true);
    }
};

} // namespace telvora
