/*
 * Turns film and series details into the rows, meta lines, questions and labels that are shown.
 * Missing and empty values are treated alike and left out, so no row has a bare label and no meta
 * line a doubled separator. Meta lines are gathered as parts and joined at the end, with the
 * category added only if the genre doesn't name it already. Texts are chosen by the localizations
 * passed in, so they must be asked for again after a language change.
 */
#include "browse/details_texts.h"

#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/display_elements.h"

#include <QRegularExpression>

namespace telvora {

const AppLocalizations &browseLocalizations()
{
    if (App *app = App::instance())
        return app->localizations();
    return currentLocalizations();
}

namespace {

QString rowLabel(const AppLocalizations &l10n, const QString &en, const QString &fr)
{
    // The colon is translated apart from the label because French puts a space before it:
    // "Country: " but "Pays : ".
    return l10n.tx(en, fr) + l10n.tx(QStringLiteral(": "), QStringLiteral(" : "));
}

void addRow(QList<DetailRow> &rows, const QString &label, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        rows.append({label, *value});
}

void addPart(QStringList &parts, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        parts.append(*value);
}

void addCategory(QStringList &parts, const std::optional<QString> &genre, const std::optional<QString> &category)
{
    // Without a genre nothing can repeat the category, so it is added. With the genre "Drama,
    // Crime" the category "Crime" is left out and "New films" is kept.
    if (category && !category->isEmpty() && !genreNamesCategory(genre, *category))
        parts.append(*category);
}

} // namespace

QList<DetailRow> filmDetailRows(const AppLocalizations &l10n, const FilmInfo &info)
{
    QList<DetailRow> rows;
    addRow(rows, rowLabel(l10n, QStringLiteral("Genre"), QStringLiteral("Genre")), info.genre);
    addRow(rows, rowLabel(l10n, QStringLiteral("Director"), QStringLiteral("Réalisateur")), info.director);
    addRow(rows, rowLabel(l10n, QStringLiteral("Cast"), QStringLiteral("Distribution")), info.cast);
    addRow(rows, rowLabel(l10n, QStringLiteral("Country"), QStringLiteral("Pays")), info.country);
    return rows;
}

QList<DetailRow> seriesDetailRows(const AppLocalizations &l10n, const SeriesInfoDetails &details)
{
    QList<DetailRow> rows;
    addRow(rows, rowLabel(l10n, QStringLiteral("Genre"), QStringLiteral("Genre")), details.genre);
    addRow(rows, rowLabel(l10n, QStringLiteral("Director"), QStringLiteral("Réalisateur")), details.director);
    addRow(rows, rowLabel(l10n, QStringLiteral("Cast"), QStringLiteral("Distribution")), details.cast);
    // The unit is added only to a value that isn't empty: "45" becomes "45 min", while an empty
    // one leaves runTime unset and addRow() skips the row. Adding the unit first would show a lone
    // " min".
    std::optional<QString> runTime;
    if (details.episodeRunTime && !details.episodeRunTime->isEmpty())
        runTime = *details.episodeRunTime + QStringLiteral(" min");
    addRow(rows, rowLabel(l10n, QStringLiteral("Episode length"), QStringLiteral("Durée d'un épisode")), runTime);
    return rows;
}

bool genreNamesCategory(const std::optional<QString> &genre, const QString &category)
{
    if (!genre)
        return false;
    // Static, so the pattern is built once and shared by later calls.
    static const QRegularExpression separators(QStringLiteral("[,/|]"));
    const QString wanted = category.trimmed().toLower();
    const QStringList parts = genre->split(separators);
    // Whole parts are compared, without outer spaces or case. "Drama / Sci-Fi" splits into "Drama
    // " and " Sci-Fi", so the category "drama" matches, but "Sci" does not.
    for (const QString &part : parts) {
        if (part.trimmed().toLower() == wanted)
            return true;
    }
    return false;
}

QString filmPreviewMetaLine(const FilmInfo &info, const Film &film)
{
    QStringList parts;
    addPart(parts, info.releaseDate);
    addPart(parts, info.duration);
    addPart(parts, info.genre);
    // Last, as it depends on the genre added just before. A film with a date, a duration, the
    // genre "Action" and the category "ACTION" gets three parts, not four.
    addCategory(parts, info.genre, film.category());
    return parts.join(kMetaSeparator);
}

QString seriesPreviewMetaLine(const AppLocalizations &l10n, const SeriesInfo &info, const Series &series)
{
    QStringList parts;
    addPart(parts, info.details().releaseDate);
    // No seasons adds no part, so the line never says "0 seasons".
    if (const qsizetype seasons = info.seasons().size(); seasons > 0) {
        // Three seasons give "%1 seasons", filled in as "3 seasons". "1 season" has no place for a
        // number and is added as it is, since arg() would log a warning on it.
        const QString count = l10n.plural(seasons, l10n.tx(QStringLiteral("%1 seasons"), QStringLiteral("%1 saisons")),
                                          l10n.tx(QStringLiteral("1 season"), QStringLiteral("1 saison")));
        // The one form carries no number.
        parts.append(count.contains(QLatin1String("%1")) ? count.arg(seasons) : count);
    }
    addPart(parts, info.details().genre);
    addCategory(parts, info.details().genre, series.category());
    return parts.join(kMetaSeparator);
}

QString resumeAtText(const AppLocalizations &l10n, qint64 positionMicros)
{
    return l10n.tx(QStringLiteral("Resume at "), QStringLiteral("Reprendre à ")) + formatDuration(positionMicros);
}

QuestionTexts resumeQuestionTexts(const AppLocalizations &l10n, qint64 positionMicros)
{
    const QString time = formatDuration(positionMicros);
    // Filled by position, so the order must follow the fields of QuestionTexts: the question, its
    // explanation, starting over, resuming. The explanation and the resume text format the same
    // position and so show the same time.
    return {
        l10n.tx(QStringLiteral("Resume playback?"), QStringLiteral("Reprendre la lecture ?")),
        l10n.tx(QStringLiteral("You stopped at %1 last time."), QStringLiteral("Vous vous étiez arrêté à %1 la dernière fois."))
            .arg(time),
        l10n.tx(QStringLiteral("Start over"), QStringLiteral("Depuis le début")),
        resumeAtText(l10n, positionMicros),
    };
}

QString synopsisText(const AppLocalizations &l10n, const std::optional<QString> &plot)
{
    // An empty plot falls back to the note just like a missing one, so the synopsis is not left
    // blank.
    if (plot && !plot->isEmpty())
        return *plot;
    return l10n.tx(QStringLiteral("No synopsis available."), QStringLiteral("Aucun synopsis disponible."));
}

QString favoriteLabelText(const AppLocalizations &l10n, bool favorite)
{
    // The label names what pressing will do, not the present state: a favorite reads "Remove from
    // favorites".
    return favorite ? l10n.tx(QStringLiteral("Remove from favorites"), QStringLiteral("Retirer des favoris"))
                    : l10n.tx(QStringLiteral("Add to favorites"), QStringLiteral("Ajouter aux favoris"));
}

QString watchedCountText(const AppLocalizations &l10n, int watched, int total)
{
    // Each arg() fills the lowest marker left, so watched must come before total: 3 and 10 give "3
    // / 10 watched".
    return l10n.tx(QStringLiteral("%1 / %2 watched"), QStringLiteral("%1 / %2 vus")).arg(watched).arg(total);
}

} // namespace telvora
