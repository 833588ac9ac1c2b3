/*
 * Holds the inputs and texts that both controlled content states share. A replaced holder first
 * runs the subclass's holdersChanged() and then sends inputsChanged, so bindings read data that
 * already fits the new holder. The dialogs and actions only send the signal. Setting the object
 * already held does nothing.
 */
#include "browse/controlled_content_screen.h"

#include "browse/navigator_catalogue_actions.h"
#include "shell/app.h"
#include "shell/localization.h"

namespace telvora {

QString adultCategoriesNote(const AppLocalizations &l10n)
{
    return l10n.tx(QStringLiteral("Adult categories are put here automatically: they can't be moved back to the normal lists."),
                   QStringLiteral("Les catégories adultes sont placées ici d'office : elles ne peuvent pas être rendues aux "
                                  "listes normales."));
}

QString controlledKindTitle(const AppLocalizations &l10n, CatalogueKind kind)
{
    // There is no default case, so compilers that check enum switches can point here when a kind
    // is added.
    switch (kind) {
    case CatalogueKind::live: return l10n.tx(QStringLiteral("Channel categories"), QStringLiteral("Catégories de chaînes"));
    case CatalogueKind::movies: return l10n.tx(QStringLiteral("Film categories"), QStringLiteral("Catégories de films"));
    case CatalogueKind::series: return l10n.tx(QStringLiteral("Series categories"), QStringLiteral("Catégories de séries"));
    }
    return QString();
}

// --- ControlledContentInputs

const AppLocalizations &ControlledContentInputs::screenLocalizations()
{
    // The App's language wins; without an App the texts still come from currentLocalizations().
    if (App *app = App::instance())
        return app->localizations();
    return currentLocalizations();
}

std::optional<CatalogueKind> ControlledContentInputs::kindOfName(const QString &name)
{
    for (CatalogueKind kind : {CatalogueKind::live, CatalogueKind::movies, CatalogueKind::series}) {
        // Compared with the same keys that a page's kind property reads back, so a name that was
        // read can be set again. The match is exact: "Movies" isn't "movies".
        if (catalogueKindKey(kind) == name)
            return kind;
    }
    return std::nullopt;
}

// Private and defined here, not in the header, because the setters below are its only users. A
// call from another source file would not link unless that type is instantiated here.
template <typename H>
void ControlledContentInputs::replace(QPointer<H> &field, H *holder)
{
    if (holder == field)
        return;
    // The field must be set before holdersChanged(), which reads the holders through their
    // getters.
    field = holder;
    holdersChanged();
    emit inputsChanged();
}

void ControlledContentInputs::setParental(ParentalHolder *holder)
{
    replace(m_parental, holder);
}

void ControlledContentInputs::setDialogs(ParentalDialogs *dialogs)
{
    if (dialogs == m_dialogs)
        return;
    m_dialogs = dialogs;
    emit inputsChanged();
}

void ControlledContentInputs::setActionsObject(NavigatorCatalogueActions *actions)
{
    if (actions == m_actions.object())
        return;
    m_actions.setObject(actions);
    emit inputsChanged();
}

void ControlledContentInputs::setChannels(ChannelsHolder *holder)
{
    replace(m_channels, holder);
}

void ControlledContentInputs::setFilms(FilmsHolder *holder)
{
    replace(m_films, holder);
}

void ControlledContentInputs::setSeries(SeriesHolder *holder)
{
    replace(m_series, holder);
}

} // namespace telvora
