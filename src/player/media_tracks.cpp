/*
 * Works out a track's language and builds the text shown for it. Audio and subtitle labels share
 * one path: the language tag, or failing that a word in the title, gives a two-letter code, the
 * code gives a native name, and the name is joined with the title. Video labels use size, bitrate
 * and codec instead. The last functions separate real tracks from the pseudo ones and settle which
 * subtitle applies.
 */
#include "player/media_tracks.h"

#include <QRegularExpression>

namespace telvora {

const QList<TrackLanguage> &TrackLanguageTable()
{
    static const QList<TrackLanguage> table = {
        {"fr", {"fr", "fre", "fra"}, "Français"},
        {"en", {"en", "eng"}, "English"},
        {"ar", {"ar", "ara"}, "العربية"},
        {"es", {"es", "spa"}, "Español"},
        {"pt", {"pt", "por"}, "Português"},
        {"de", {"de", "deu", "ger"}, "Deutsch"},
        {"it", {"it", "ita"}, "Italiano"},
        {"nl", {"nl", "nld", "dut"}, "Nederlands"},
        {"tr", {"tr", "tur"}, "Türkçe"},
        {"ru", {"ru", "rus"}, "Русский"},
        {"pl", {"pl", "pol"}, "Polski"},
        {"hi", {"hi", "hin"}, "हिन्दी"},
        {"zh", {"zh", "zho", "chi"}, "中文"},
        {"ja", {"ja", "jpn"}, "日本語"},
        {"ko", {"ko", "kor"}, "한국어"},
    };
    return table;
}

namespace {

struct TitleWord {
    const char *word;
    const char *code;
};

// Matched against whole lower-case words of a title, so entries must be lower case and free of
// separators.
constexpr TitleWord kTitleWords[] = {
    {"vf", "fr"},      {"vff", "fr"},     {"vfq", "fr"},      {"vostfr", "fr"},  {"french", "fr"},
    {"francais", "fr"}, {"français", "fr"}, {"anglais", "en"}, {"english", "en"}, {"vo", "en"},
    {"arabic", "ar"},  {"arabe", "ar"},   {"spanish", "es"},  {"espanol", "es"}, {"español", "es"},
};

QString joinParts(const QStringList &parts)
{
    return parts.join(QStringLiteral(" · "));
}

// Example: language "fre", title "VFF" and channels "stereo" give "Français · VFF · stereo" for
// audio and "Français · VFF" for subtitles.
QString tracklabel(const MediaTrack &track, int n, bool french, bool audio)
{
    QStringList parts;
    const auto code = trackLanguageCode(track.language, track.title);
    const auto name = code ? trackLanguageName(*code) : std::nullopt;
    if (name)
        parts << *name;
    const QString title = track.title.trimmed();
    // A title that only repeats the language name, in any case, is dropped so that the name does
    // not show twice.
    if (!title.isEmpty() && (!name || title.compare(*name, Qt::CaseInsensitive) != 0))
        parts << title;
    // Channels only qualify a known language; a track with nothing but channels gets the numbered
    // fallback, such as "Track 2".
    if (audio && name && !track.channels.isEmpty())
        parts << track.channels;
    if (parts.isEmpty())
        return (french ? QStringLiteral("Piste ") : QStringLiteral("Track ")) + QString::number(n);
    return joinParts(parts);
}

} // namespace

std::optional<QString> trackLanguageCode(const QString &language, const QString &title)
{
    if (!language.isNull()) {
        QString lang = language.trimmed().toLower();
        // Only the primary part of the tag counts: "pt-BR" becomes "pt".
        const qsizetype cut = lang.indexOf(QRegularExpression(QStringLiteral("[-_]")));
        if (cut >= 0)
            lang.truncate(cut);
        if (!lang.isEmpty()) {
            for (const TrackLanguage &row : TrackLanguageTable())
                for (const char *c : row.codes)
                    if (c && lang == QLatin1String(c))
                        return QString::fromLatin1(row.code);
        }
    }
    // Also reached when the language is present but not in the table, such as "und", so the title
    // still gets its chance.
    if (!title.isEmpty()) {
        // Anything but ASCII letters and the accented range separates words, digits included:
        // "Film VF2" gives "film" and "vf", hence "fr".
        static const QRegularExpression separators(QStringLiteral("[^a-zA-Z\\x{E0}-\\x{FF}]+"));
        const QStringList pieces = title.toLower().split(separators, Qt::SkipEmptyParts);
        // The first matching word in title order wins, not the first table row: "Anglais VF" gives
        // "en".
        for (const QString &piece : pieces)
            for (const TitleWord &w : kTitleWords)
                if (piece == QString::fromUtf8(w.word))
                    return QString::fromLatin1(w.code);
    }
    return std::nullopt;
}

// Takes only the table's main code, as trackLanguageCode returns it; "fre" finds nothing here.
std::optional<QString> trackLanguageName(const QString &code)
{
    for (const TrackLanguage &row : TrackLanguageTable())
        if (code == QLatin1String(row.code))
            return QString::fromUtf8(row.nativeName);
    return std::nullopt;
}

QString audioTrackLabel(const MediaTrack &track, int n, bool french)
{
    return tracklabel(track, n, french, true);
}

QString subtitleTrackLabel(const MediaTrack &track, int n, bool french)
{
    return tracklabel(track, n, french, false);
}

// Example: height 1080, bitrate 4500000 and codec "h264" give "1080p · 4.5 Mb/s · H264". Width
// stands in only when the height is unknown, and the title or id only when no part is known.
QString videoTrackLabel(const MediaTrack &track)
{
    QStringList parts;
    if (track.height >= 1)
        parts << QString::number(track.height) + QLatin1Char('p');
    else if (track.width > 0)
        parts << QString::number(track.width) + QLatin1Char('w');
    if (track.bitrate > 0)
        parts << QString::number(double(track.bitrate) / 1e6, 'f', 1) + QStringLiteral(" Mb/s");
    if (!track.codec.isEmpty())
        parts << track.codec.toUpper();
    if (!parts.isEmpty())
        return joinParts(parts);
    return track.title.isEmpty() ? track.id : track.title;
}

QList<MediaTrack> realTracks(const QList<MediaTrack> &tracks)
{
    QList<MediaTrack> real;
    for (const MediaTrack &t : tracks)
        if (t.isReal())
            real << t;
    return real;
}

QString subtitleInForce(const MediaTracks &tracks)
{
    // An explicit choice, "no" included, is returned without checking that the list still holds
    // it.
    if (tracks.currentSubtitle != QLatin1String("auto"))
        return tracks.currentSubtitle;
    // Under "auto" the back-end's own selection decides; pseudo entries are skipped so that "auto"
    // is never the answer.
    for (const MediaTrack &track : tracks.subtitle)
        if (track.isReal() && track.selected)
            return track.id;
    return QStringLiteral("no");
}

} // namespace telvora
