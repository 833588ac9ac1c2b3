/*
 * Picks the French texts for exactly "fr" and the English ones for any other value, then lets
 * channelCountText() word the number.
 */
#include "browse/live_texts.h"

#include "browse/live_browse.h"
#include "shell/localization.h"

namespace telvora {

QString LiveTexts::channelCount(int count, const QString &language) const
{
    const AppLocalizations &l10n =
        lookupAppLocalizations(language == QLatin1String("fr") ? QStringLiteral("fr") : QStringLiteral("en"));
    return channelCountText(l10n, count);
}

} // namespace telvora
