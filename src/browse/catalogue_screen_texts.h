#pragma once
// What the films and series screens and list pages write: the status panel that stands for the
// layout while there is no list, and the count lines.

#include "browse/catalogue_state.h"
#include "catalogue/kinds.h"

#include <QString>

namespace telvora {

class AppLocalizations;

// What a films or series screen shows for the holder's status, the first that fits:
// unsupported; failed without a list; idle or loading without a list; ready without a list;
// else (any status with a list) the layout.
enum class CatalogueScreenPanel { unsupported, failed, loading, empty, layout };
CatalogueScreenPanel catalogueScreenPanel(CatalogueStatus status, bool listEmpty);
// "unsupported", "failed", "loading", "empty", "layout".
QString catalogueScreenPanelName(CatalogueScreenPanel panel);
// The panel's message for a kind (movies or series); empty for the layout.
QString catalogueScreenPanelText(const AppLocalizations &l10n, CatalogueKind kind, CatalogueScreenPanel panel);

// "No movies", "1 movie", "N movies" (French "Aucun film", "1 film", "N films"); series alike.
QString catalogueCountLine(const AppLocalizations &l10n, CatalogueKind kind, qint64 count);

// The tail of the notice after a long press: " added to favorites" or " removed from favorites".
QString favoriteNoticeTail(const AppLocalizations &l10n, bool added);

} // namespace telvora
