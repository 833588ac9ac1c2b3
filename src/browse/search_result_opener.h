#pragma once
// The search screen's openings carried out over the navigator: channels through the channel
// pages' play path (the state has recorded the play already), films and series through their
// details pages, categories through the list pages (compact) or the category pages inside the
// home frame.

#include "browse/catalogue_navigation.h"
#include "browse/search_screen_state.h"

#include <QPointer>

namespace telvora {

class Navigator;

class NavigatorSearchOpener final : public SearchResultOpener {
public:
    // Everything given must outlive the opener; the holders are the catalogue navigation's.
    NavigatorSearchOpener(Navigator &navigator, CatalogueNavigation &catalogue);
    void openSearchResult(const SearchOpening &opening) override;

private:
    Navigator *m_navigator;
    CatalogueNavigation *m_catalogue;
    ChannelsHolder *m_channels;
    FilmsHolder *m_films;
    SeriesHolder *m_series;
};


} // namespace telvora
