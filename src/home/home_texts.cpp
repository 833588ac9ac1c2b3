/*
 * Builds the French and English texts of the home frame, the playlist cards and the import form.
 * The functions work only from their arguments, with the current time passed in too, so the same
 * input gives the same text within one time zone. HomeTexts is a thin layer that gives QML the
 * labels and initials.
 */
#include "home/home_texts.h"

#include "base/clock.h"
#include "shell/localization.h"

#include <QLocale>
#include <QRegularExpression>

namespace telvora {

namespace {

QString firstLetter(const QString &word)
{
    // Works on whole code points, so a character stored as two UTF-16 units is not cut in half.
    const QList<uint> codePoints = word.toUcs4();
    if (codePoints.isEmpty())
        return QString();
    const char32_t first = char32_t(codePoints.first());
    return QString::fromUcs4(&first, 1).toUpper();
}

QString localDate(const AppLocalizations &l10n, const QDateTime &at)
{
    // The date is taken after the change to local time: an expiry at 23:30 UTC shows as the next
    // day in a UTC+1 zone. The locale is fixed per language, so month names follow the app's
    // language and not the system's.
    const QDate date = at.toLocalTime().date();
    if (l10n.isFrench())
        return QLocale(QLocale::French, QLocale::France).toString(date, QStringLiteral("d MMM yyyy"));
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMM d, yyyy"));
}

} // namespace

QString homeDestinationLabel(const AppLocalizations &l10n, int index, bool shortForm)
{
    switch (index) {
    case 0:
        return l10n.tx(QStringLiteral("Live"), QStringLiteral("Direct"));
    case 1:
        return l10n.tx(QStringLiteral("Search"), QStringLiteral("Recherche"));
    case 2:
        return l10n.tx(QStringLiteral("Movies"), QStringLiteral("Films"));
    case 3:
        return l10n.tx(QStringLiteral("Series"), QStringLiteral("Séries"));
    case 4:
        return shortForm ? l10n.tx(QStringLiteral("Controlled"), QStringLiteral("Contrôlé"))
                         : l10n.tx(QStringLiteral("Controlled content"), QStringLiteral("Contenu contrôlé"));
    default:
        return l10n.tx(QStringLiteral("Preferences"), QStringLiteral("Préférences"));
    }
}

QString userInitials(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Runs of blanks count as one break: "anna  maria lee" gives three words and the initials
    // "AL".
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    // Without this case a single word would be both first and last, and "anna" would give "AA".
    if (words.size() == 1)
        return firstLetter(words.first());
    return firstLetter(words.first()) + firstLetter(words.last());
}

QString avatarInitial(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : firstLetter(trimmed);
}

QString playlistSourceLine(const AppLocalizations &l10n, const Playlist &playlist)
{
    const QString type = playlist.type == PlaylistSourceType::xtream ? QStringLiteral("Xtream") : QStringLiteral("M3U");
    const qint64 n = playlist.channelCount;
    // The form is chosen while it still holds %1; the number is filled in afterwards.
    const QString count = l10n.plural(n, l10n.tx(QStringLiteral("%1 channels"), QStringLiteral("%1 chaînes")),
                                      l10n.tx(QStringLiteral("%1 channel"), QStringLiteral("%1 chaîne")))
                              .arg(n);
    return type + QStringLiteral(" · ") + count;
}

std::optional<ExpiryLine> playlistExpiryLine(const AppLocalizations &l10n, const Playlist &playlist, qint64 nowMicros)
{
    if (!playlist.expiry)
        return std::nullopt;
    // This must come before expiresAt is read, because a playlist that never expires has no date
    // to show.
    if (playlist.expiry->neverExpires())
        return ExpiryLine{l10n.tx(QStringLiteral("Never expires"), QStringLiteral("Sans expiration")), false};
    const QDateTime &at = *playlist.expiry->expiresAt;
    // The expiry is in milliseconds and the clock in microseconds: 1,700,000,000,000 ms becomes
    // 1,700,000,000,000,000 µs. At the exact instant the playlist already counts as expired.
    const bool expired = nowMicros >= at.toMSecsSinceEpoch() * 1000;
    const QString date = localDate(l10n, at);
    if (expired)
        return ExpiryLine{l10n.tx(QStringLiteral("Expired on "), QStringLiteral("Expirée depuis le ")) + date, true};
    return ExpiryLine{l10n.tx(QStringLiteral("Expires on "), QStringLiteral("Expire le ")) + date, false};
}

QString importButtonText(const AppLocalizations &l10n, std::optional<qint64> testedCount)
{
    // No test and a test that found nothing differ: none gives plain "Import", while 0 gives
    // "Import 0 channels".
    if (!testedCount)
        return l10n.tx(QStringLiteral("Import"), QStringLiteral("Importer"));
    const qint64 n = *testedCount;
    // Only 1 is singular here, in French too.
    if (n == 1)
        return l10n.tx(QStringLiteral("Import 1 channel"), QStringLiteral("Importer 1 chaîne"));
    return l10n.tx(QStringLiteral("Import %1 channels"), QStringLiteral("Importer %1 chaînes")).arg(n);
}

QString detectedChannelsText(const AppLocalizations &l10n, qint64 count)
{
    // Zero gets its own sentence here, unlike on the import button.
    if (count == 0)
        return l10n.tx(QStringLiteral("No channels detected"), QStringLiteral("Aucune chaîne détectée"));
    if (count == 1)
        return l10n.tx(QStringLiteral("1 channel detected"), QStringLiteral("1 chaîne détectée"));
    return l10n.tx(QStringLiteral("%1 channels detected"), QStringLiteral("%1 chaînes détectées")).arg(count);
}

QString HomeTexts::destinationLabel(int index, bool shortForm, const QString &language) const
{
    return homeDestinationLabel(lookupAppLocalizations(language), index, shortForm);
}

} // namespace telvora
