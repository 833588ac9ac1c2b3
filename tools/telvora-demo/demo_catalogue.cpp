/*
 * Builds a demo film, series and live channel catalogue by arithmetic: names, categories, ratings,
 * dates and links are computed from an item's zero-based index when asked for, so no item is
 * stored. The constructor fixes the sizes, link origin and credentials, and the other methods only
 * read them, so the same inputs give the same answer. Public ids are the index plus one, for items
 * and categories alike, while episodes use an id that packs series, season and number. Listing
 * entries and detail answers call the same helpers, which keeps titles, categories and dates in
 * agreement. Only the programme guide also depends on the time passed in.
 */
#include "telvora-demo/demo_catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <functional>

namespace telvora::demo {

namespace {

// Forty is 4 regions times 10 themes, so each live category gets its own pair. A higher count
// would wrap the themes and repeat names.
constexpr int kLiveCategories = 40;
// Matches the length of the list in filmGenres(); a higher count would give two categories the
// same name.
constexpr int kFilmCategories = 20;
// Matches the length of the list in seriesGenres(), for the same reason.
constexpr int kSeriesCategories = 12;
constexpr int kSeries = 500;
// Items were "added" on days before this time.
constexpr qint64 kAddedBase = 1'760'000'000;

// Three languages, the third one written right to left.
enum Language { english, french, arabic };

// The prefix shown before names, and the language that selects the theme list.
struct Region {
    const char *prefix;
    Language language;
};
// The order matters: a live category's number modulo 4 selects the region, so reordering renames
// the categories and moves channels to other languages. UK and US share the English themes and
// differ by prefix only.
constexpr std::array<Region, 4> kRegions{{{"UK", english}, {"FR", french}, {"AR", arabic}, {"US", english}}};

// Live themes per language; the last ones are adult themes.
const QStringList &themes(Language language)
{
    // The three lists must keep the same length, 10, because the category count is built on it.
    // Being function-local statics, they are created on first use and can be returned by
    // reference.
    static const QStringList en{"News", "Sports", "Movies", "Kids", "Music", "Documentary", "Comedy", "Weather",
                                "Nature", "XXX Adult"};
    static const QStringList fr{"Infos", "Sport", "Cinéma", "Jeunesse", "Musique", "Découverte", "Humour", "Météo",
                                "Nature", "Adultes"};
    static const QStringList ar{"أخبار", "رياضة", "أفلام", "أطفال", "موسيقى", "وثائقي", "كوميديا", "طقس",
                                "طبيعة", "XXX"};
    return language == french ? fr : language == arabic ? ar : en;
}

const QStringList &filmGenres()
{
    static const QStringList genres{"Drama", "Comédie", "دراما", "Thriller", "Science-fiction", "مغامرة",
                                    "Animation", "Policier", "Romance", "Horror", "Documentaire", "تاريخ",
                                    "Western", "Aventure", "Musical", "Fantasy", "Guerre", "عائلي",
                                    "Biography", "Action"};
    return genres;
}

const QStringList &seriesGenres()
{
    static const QStringList genres{"Crime", "Séries françaises", "مسلسلات عربية", "Sitcom", "Science-fiction",
                                    "Animation", "Docuseries", "Policier", "Drama", "Fantasy", "Jeunesse",
                                    "Anthology"};
    return genres;
}

// Wraps past the end, so entry 13 of a list of 12 is its second. The list must not be empty and n
// must not be negative. The result is a copy, which lets callers pass a temporary list.
QString pick(const QStringList &list, int n)
{
    return list[n % list.size()];
}

// titleIn() indexes this list and the five word lists below with values from 0 to 11, so each
// needs at least 12 entries. They are built during static initialization, so no title should be
// requested from another file's static initializer.
const QStringList kEnAdjectives{"Silent", "Last", "Golden", "Broken", "Hidden", "Endless", "Northern", "Crimson",
                                "Quiet", "Lost", "Electric", "Winter"};
const QStringList kEnNouns{"Harbor", "Summer", "Road", "Kingdom", "Signal", "River", "Garden", "Station", "Empire",
                           "Letter", "Island", "Horizon"};
const QStringList kFrNouns{"Le Jardin", "La Maison", "Le Voyage", "La Nuit", "L’Été", "Le Secret", "La Rivière",
                           "Le Phare", "La Promesse", "Les Étoiles", "Le Silence", "La Fuite"};
const QStringList kFrAdjectives{"perdu", "d’hiver", "oublié", "du nord", "éternel", "caché", "brûlant", "doré",
                                "tranquille", "électrique", "sauvage", "lointain"};
const QStringList kArWords{"الطريق", "البحر", "الصحراء", "القمر", "المدينة", "الليل", "النهر", "الحلم",
                           "الرحلة", "السر", "الفجر", "الحديقة"};
const QStringList kArSecond{"الطويل", "الأخير", "البعيد", "الذهبي", "الهادئ", "المفقود", "الجديد", "القديم",
                            "الكبير", "الصغير", "الأزرق", "الأحمر"};

// Combines two 12-word lists into 144 different titles per language before repeating. The second
// index adds n / 12 so that each round of 12 pairs the words differently: n = 1 gives a = 1, b =
// 1, "The Last Summer", while n = 13 gives a = 1, b = 2, "The Golden Summer".
QString titleIn(Language language, int n)
{
    const int a = n % 12;
    const int b = (n / 12 + n) % 12;
    switch (language) {
    case french: return kFrNouns[a] + QLatin1Char(' ') + kFrAdjectives[b];
    case arabic: return kArWords[a] + QLatin1Char(' ') + kArSecond[b];
    case english: break;
    }
    // English puts the adjective first, so a and b swap places compared with the other two
    // languages.
    return QStringLiteral("The ") + kEnAdjectives[b] + QLatin1Char(' ') + kEnNouns[a];
}

const QStringList kShows{"Morning Report", "Le Journal", "نشرة الأخبار", "Match of the Week", "Le Grand Débat",
                         "Wildlife Diaries", "Cuisine du monde", "برنامج الصباح", "Late Night Live",
                         "Documentaire inédit", "Weather Now", "Cartoon Club"};

QString plotOf(Language language, const QString &title)
{
    switch (language) {
    case french: return QStringLiteral("« %1 » : une histoire de départs, de retours et de secrets de famille.").arg(title);
    case arabic: return QStringLiteral("%1: قصة عن الرحيل والعودة وأسرار العائلة.").arg(title);
    case english: break;
    }
    return QStringLiteral("%1: a story of departures, returns and family secrets.").arg(title);
}

// Numbers the categories from 1 and writes the id as text, the form that the items' category_id
// takes too. The name function receives the zero-based number.
QByteArray categoriesJson(int count, const std::function<QString(int)> &name)
{
    QJsonArray list;
    for (int c = 0; c < count; ++c)
        list.append(QJsonObject{{"category_id", QString::number(c + 1)}, {"category_name", name(c)}, {"parent_id", 0}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Scatters ratings from 5.0 to 9.4 in steps of 0.1. As 37 and 45 share no factor, 45 consecutive
// values of n give 45 different ratings: 0 gives 5.0, 1 gives 8.7, 2 gives 7.9.
QString ratingText(int n)
{
    return QString::number(5.0 + (n * 37 % 45) / 10.0, 'f', 1);
}

} // namespace

// There are half as many films again as channels: size 10 gives 10 channels and 15 films. Zero or
// negative sizes become 1, which also keeps the category counts above zero, as they are used as
// divisors. The number of series does not follow the size.
DemoCatalogue::DemoCatalogue(int size, QString panelOrigin, QString user, QString password)
    : m_live(std::max(1, size)), m_films(std::max(1, size + size / 2)), m_series(kSeries),
      m_origin(std::move(panelOrigin)), m_user(std::move(user)), m_password(std::move(password))
{
}

// Never more categories than items, so a small catalogue has no empty category: 10 channels use
// the first 10 categories.
int DemoCatalogue::liveCategoryCount() const
{
    return std::min(kLiveCategories, m_live);
}

int DemoCatalogue::filmCategoryCount() const
{
    return std::min(kFilmCategories, m_films);
}

int DemoCatalogue::seriesCategoryCount() const
{
    return std::min(kSeriesCategories, m_series);
}

namespace {

// The remainder by 4 gives the region and the quotient the theme: category 5 is region 1, theme 1,
// "FR | Sport". Themes therefore change every four categories.
QString liveCategoryName(int c)
{
    const Region &region = kRegions[c % kRegions.size()];
    return QLatin1String(region.prefix) + QStringLiteral(" | ") + pick(themes(region.language), c / int(kRegions.size()));
}

} // namespace

QByteArray DemoCatalogue::liveCategories() const
{
    return categoriesJson(liveCategoryCount(), liveCategoryName);
}

QByteArray DemoCatalogue::filmCategories() const
{
    return categoriesJson(filmCategoryCount(), [](int c) { return pick(filmGenres(), c); });
}

QByteArray DemoCatalogue::seriesCategories() const
{
    return categoriesJson(seriesCategoryCount(), [](int c) { return pick(seriesGenres(), c); });
}

// Deals the channels out in turn, so category sizes differ by at most one.
int DemoCatalogue::channelCategory(int index) const
{
    return index % liveCategoryCount();
}

int DemoCatalogue::filmCategory(int index) const
{
    return index % filmCategoryCount();
}

int DemoCatalogue::seriesCategory(int index) const
{
    return index % seriesCategoryCount();
}

QString DemoCatalogue::channelCategoryName(int index) const
{
    return liveCategoryName(channelCategory(index));
}

// Repeats the region and theme split of liveCategoryName(), so a channel's name fits its category;
// change both together. The number counts channels within the category: with 40 categories, index
// 43 is in category 3 and becomes "US: News 2". One index in seven is marked HD, starting with
// index 3.
QString DemoCatalogue::channelName(int index) const
{
    const int category = channelCategory(index);
    const Region &region = kRegions[category % kRegions.size()];
    const QString theme = pick(themes(region.language), category / int(kRegions.size()));
    const QString name = theme + QLatin1Char(' ') + QString::number(index / liveCategoryCount() + 1) +
                         (index % 7 == 3 ? QStringLiteral(" HD") : QString());
    // Names in the right-to-left script carry no Latin prefix, so they read right to left.
    return region.language == arabic ? name : QLatin1String(region.prefix) + QStringLiteral(": ") + name;
}

QString DemoCatalogue::channelGuideId(int index) const
{
    return QStringLiteral("ch%1.demo").arg(index + 1);
}

QString DemoCatalogue::logoUrl(int index) const
{
    return m_origin + QStringLiteral("/images/logo/%1.png").arg(index + 1);
}

// The kind becomes a path segment; this file passes "film", "series" and "episode". The id is the
// public one, not the index.
QString DemoCatalogue::posterUrl(const char *kind, int id) const
{
    return m_origin + QStringLiteral("/images/%1/%2.png").arg(QLatin1String(kind)).arg(id);
}

// The final number equals the stream_id that channel() gives for the same index.
QString DemoCatalogue::liveStreamUrl(int index) const
{
    return m_origin + QStringLiteral("/live/%1/%2/%3.ts").arg(m_user, m_password).arg(index + 1);
}

// The index is not checked here, so the caller must keep it within the catalogue. Each channel is
// dated 600 seconds before the previous one, which makes index 0 the newest; the widening to
// qint64 keeps the multiplication from overflowing int.
QJsonObject DemoCatalogue::channel(int index) const
{
    return {{"num", index + 1},
            {"name", channelName(index)},
            {"stream_type", "live"},
            {"stream_id", index + 1},
            {"stream_icon", logoUrl(index)},
            {"epg_channel_id", channelGuideId(index)},
            {"added", QString::number(kAddedBase - qint64(index) * 600)},
            {"category_id", QString::number(channelCategory(index) + 1)},
            {"custom_sid", ""},
            {"tv_archive", 0},
            {"direct_source", ""},
            {"tv_archive_duration", 0}};
}

// Films rotate through the three languages, so index / 3 numbers them within one. Index 0 is "The
// Silent Harbor (1970)" and index 432, which has the same words, gets 2002. Title and year
// together come round again after 1008 films per language.
QString DemoCatalogue::filmTitle(int index) const
{
    const QString title = titleIn(Language(index % 3), index / 3);
    // Titles repeat after 144 per language: a year tells them apart.
    return title + QStringLiteral(" (%1)").arg(1970 + (index / 3) % 56);
}

// Steps through the titles by 5, which shares no factor with 144, so the first 144 series all
// differ. After that the same title and language return and a number is added: index 0 is "La
// Maison d’hiver" and index 144 "La Maison d’hiver 2".
QString DemoCatalogue::seriesTitle(int index) const
{
    return titleIn(Language((index + 1) % 3), index * 5 + 1) + (index >= 144 ? QStringLiteral(" %1").arg(index / 144 + 1) : QString());
}

QJsonObject DemoCatalogue::film(int index) const
{
    return {{"num", index + 1},
            {"name", filmTitle(index)},
            {"stream_type", "movie"},
            {"stream_id", index + 1},
            {"stream_icon", posterUrl("film", index + 1)},
            {"rating", ratingText(index)},
            {"rating_5based", ratingText(index).toDouble() / 2},
            {"added", QString::number(kAddedBase - qint64(index) * 3600)},
            {"category_id", QString::number(filmCategory(index) + 1)},
            {"container_extension", "mp4"},
            {"custom_sid", ""},
            {"direct_source", ""}};
}

// The plot language uses the same (index + 1) % 3 as seriesTitle(); changing one alone would mix
// languages. The five-point rating is half the rounded text, so the two fields agree.
QJsonObject DemoCatalogue::series(int index) const
{
    const QString title = seriesTitle(index);
    return {{"num", index + 1},
            {"name", title},
            {"series_id", index + 1},
            {"cover", posterUrl("series", index + 1)},
            {"plot", plotOf(Language((index + 1) % 3), title)},
            {"cast", "Alex Martin, Camille Durand, Yasmine Haddad"},
            {"director", "Jordan Lee"},
            {"genre", pick(seriesGenres(), seriesCategory(index))},
            {"releaseDate", QStringLiteral("%1-03-14").arg(1995 + index % 30)},
            {"last_modified", QString::number(kAddedBase - qint64(index) * 7200)},
            {"rating", ratingText(index + 3)},
            {"rating_5based", ratingText(index + 3).toDouble() / 2},
            {"backdrop_path", QJsonArray{posterUrl("series", index + 1)}},
            {"youtube_trailer", ""},
            {"episode_run_time", "42"},
            {"category_id", QString::number(seriesCategory(index) + 1)}};
}

// Takes the public id and returns nothing outside 1 to the number of films.
std::optional<QJsonObject> DemoCatalogue::filmInfo(int id) const
{
    if (id < 1 || id > m_films)
        return std::nullopt;
    const int index = id - 1;
    const QString title = filmTitle(index);
    // Lengths run from 80 to 149 minutes. Index 5 gives 85, written as "01:25:00" and as 5100
    // seconds.
    const int minutes = 80 + index % 70;
    const QJsonObject info{{"movie_image", posterUrl("film", id)},
                           {"backdrop_path", QJsonArray{posterUrl("film", id)}},
                           {"plot", plotOf(Language(index % 3), title)},
                           {"cast", "Alex Martin, Camille Durand, Yasmine Haddad"},
                           {"director", "Jordan Lee"},
                           {"genre", pick(filmGenres(), filmCategory(index))},
                           {"releasedate", QStringLiteral("%1-06-21").arg(1970 + (index / 3) % 56)},
                           {"duration", QStringLiteral("%1:%2:00").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'))},
                           {"duration_secs", minutes * 60},
                           {"rating", ratingText(index)},
                           {"country", pick({"United Kingdom", "France", "Maroc", "United States"}, index)}};
    const QJsonObject data{{"stream_id", id},
                           {"name", title},
                           {"added", QString::number(kAddedBase - qint64(index) * 3600)},
                           {"category_id", QString::number(filmCategory(index) + 1)},
                           {"container_extension", "mp4"}};
    return QJsonObject{{"info", info}, {"movie_data", data}};
}

// Gives 1 to 3 seasons. Listing and checking episodes both rely on this and on
// episodesPerSeason(), so the two always accept the same ids.
int DemoCatalogue::seasonsOf(int seriesIndex)
{
    return 1 + seriesIndex % 3;
}

// Gives 4 to 8 episodes, the same for each season of a series.
int DemoCatalogue::episodesPerSeason(int seriesIndex)
{
    return 4 + seriesIndex % 5;
}

// Packs the three values into decimal places: series index 2, season 3, episode 6 is 1002306. This
// can be undone only while seasons stay below 10 and episodes below 100. The base of a million
// keeps the ids above film ids in catalogues of fewer than a million films.
int DemoCatalogue::episodeId(int seriesIndex, int season, int number)
{
    return 1'000'000 + seriesIndex * 1000 + season * 100 + number;
}

// Undoes episodeId() and checks each part against what the series really has. 1002306 splits into
// series 2, season 3, episode 6 and is accepted; 1002307 is refused because that series has 6
// episodes per season.
bool DemoCatalogue::hasEpisode(int episodeId) const
{
    const int local = episodeId - 1'000'000;
    if (local < 0)
        return false;
    const int series = local / 1000, season = local % 1000 / 100, number = local % 100;
    return series < m_series && season >= 1 && season <= seasonsOf(series) && number >= 1 &&
           number <= episodesPerSeason(series);
}

// Reuses the listing entry as the info block, without its list position, so both show the same
// title, cover and rating. Ids outside 1 to the number of series return nothing.
std::optional<QJsonObject> DemoCatalogue::seriesInfo(int id) const
{
    if (id < 1 || id > m_series)
        return std::nullopt;
    const int index = id - 1;
    const QJsonObject summary = series(index);
    QJsonObject info = summary;
    info.remove(QStringLiteral("num"));
    QJsonArray seasons;
    QJsonObject episodes;
    for (int season = 1; season <= seasonsOf(index); ++season) {
        seasons.append(QJsonObject{{"season_number", season},
                                   {"name", QStringLiteral("Season %1").arg(season)},
                                   {"episode_count", episodesPerSeason(index)},
                                   {"cover", posterUrl("series", id)}});
        QJsonArray list;
        // Episode numbers start at 1, as hasEpisode() expects. Plots change language from one
        // episode to the next, whatever the language of the series.
        for (int n = 1; n <= episodesPerSeason(index); ++n) {
            const int episode = episodeId(index, season, n);
            list.append(QJsonObject{
                {"id", QString::number(episode)},
                {"episode_num", n},
                {"title", QStringLiteral("%1 – S%2E%3").arg(summary.value("name").toString()).arg(season).arg(n)},
                {"container_extension", "mp4"},
                {"season", season},
                {"info",
                 QJsonObject{{"movie_image", posterUrl("episode", episode)},
                             {"plot", plotOf(Language(n % 3), QStringLiteral("S%1E%2").arg(season).arg(n))},
                             {"duration_secs", 2400 + n * 60},
                             {"duration", QStringLiteral("00:%1:00").arg(40 + n)},
                             {"rating", ratingText(episode)}}}});
        }
        // Episodes are grouped under the season number as a text key, since JSON object keys are
        // strings.
        episodes.insert(QString::number(season), list);
    }
    return QJsonObject{{"seasons", seasons}, {"info", info}, {"episodes", episodes}};
}

// Builds a guide without gaps, from two hours before the start of the current hour until at least
// 12 hours after now. With nowSecs = 10000 the hour began at 7200, so the first programme starts
// at 0 and the loop runs until a start reaches 53200. Calls within the same hour agree on the
// programmes they share.
std::vector<DemoProgramme> DemoCatalogue::programmes(int index, qint64 nowSecs) const
{
    static constexpr std::array<int, 4> kLengthsMinutes{30, 45, 60, 90};
    std::vector<DemoProgramme> out;
    qint64 start = nowSecs - nowSecs % 3600 - 2 * 3600;
    const qint64 end = nowSecs + 12 * 3600;
    for (int k = 0; start < end; ++k) {
        // Neighbouring channels start five shows apart, so 12 channels in a row open with 12
        // different shows.
        const int show = (index * 5 + k) % kShows.size();
        // Lengths cycle with a shift per channel: channel 1 starts with 45, 60, 90 and 30 minutes.
        // Programme boundaries therefore differ between neighbours.
        const qint64 stop = start + 60 * kLengthsMinutes[(index + k) % kLengthsMinutes.size()];
        out.push_back({start, stop, kShows[show] + (k % 3 == 2 ? QStringLiteral(" (R)") : QString()),
                       plotOf(Language(show % 3), kShows[show])});
        // Each programme begins where the last one stopped. The lengths must stay positive or the
        // loop would not end; the last programme may run past the end time.
        start = stop;
    }
    return out;
}

} // namespace telvora::demo
