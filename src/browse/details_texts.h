#pragma once
// Texts of the film and series details and previews: the labelled rows, the preview's meta
// line, the resume offers. Values from the panel are plain text; the screens never read them
// as markup.

#include "catalogue/records.h"
#include "sources/xtream_details.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace telvora {

class AppLocalizations;

// The language of the screens (the shell's, else the user's or the device's).
const AppLocalizations &browseLocalizations();

// Joins the preview's meta line.
inline const QString kMetaSeparator = QStringLiteral("  \u00B7  ");

// One row under a synopsis: the label with the language's suffix ("Genre: ", "Genre : ").
struct DetailRow {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)

public:
    QString label;
    QString value;
    bool operator==(const DetailRow &) const = default;
};

// Genre, Director, Cast, Country; a row only for a value that is there.
QList<DetailRow> filmDetailRows(const AppLocalizations &l10n, const FilmInfo &info);
// Genre, Director, Cast, Episode length ("<run time> min").
QList<DetailRow> seriesDetailRows(const AppLocalizations &l10n, const SeriesInfoDetails &details);

// Whether one of the genre's parts (split at ",", "/" and "|", trimmed) is the category, both
// compared trimmed and in lower case.
bool genreNamesCategory(const std::optional<QString> &genre, const QString &category);

// Release date, duration, genre and the film's category (left out when the genre names it).
QString filmPreviewMetaLine(const FilmInfo &info, const Film &film);
// Release date, "N seasons" (none without seasons), genre and the series' category.
QString seriesPreviewMetaLine(const AppLocalizations &l10n, const SeriesInfo &info, const Series &series);

// "Resume at 00:30".
QString resumeAtText(const AppLocalizations &l10n, qint64 positionMicros);

// The texts of the resume question.
struct QuestionTexts {
    QString title;
    QString message;
    // Answers no.
    QString declineLabel;
    // Answers yes; the focused action.
    QString acceptLabel;
    bool operator==(const QuestionTexts &) const = default;
};
QuestionTexts resumeQuestionTexts(const AppLocalizations &l10n, qint64 positionMicros);

// The plot, else "No synopsis available.".
QString synopsisText(const AppLocalizations &l10n, const std::optional<QString> &plot);
// The favourite star's label.
QString favoriteLabelText(const AppLocalizations &l10n, bool favorite);

// "w / m watched".
QString watchedCountText(const AppLocalizations &l10n, int watched, int total);

} // namespace telvora
