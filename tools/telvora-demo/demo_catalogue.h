#pragma once
// The generated catalogue of the stand-in panel: every item is a function of its index, so
// nothing is held and 100,000 channels cost nothing until they are asked for.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace telvora::demo {

struct DemoProgramme {
    qint64 startSecs = 0;
    qint64 stopSecs = 0;
    QString title;
    QString description;
};

class DemoCatalogue {
public:
    // `size`: the number of live channels; films are one and a half times as many.
    DemoCatalogue(int size, QString panelOrigin, QString user, QString password);

    int liveCount() const { return m_live; }
    int filmCount() const { return m_films; }
    int seriesCount() const { return m_series; }
    int liveCategoryCount() const;
    int filmCategoryCount() const;
    int seriesCategoryCount() const;

    QByteArray liveCategories() const;
    QByteArray filmCategories() const;
    QByteArray seriesCategories() const;

    // Items by index (0-based); their panel ids are index + 1.
    QJsonObject channel(int index) const;
    QJsonObject film(int index) const;
    QJsonObject series(int index) const;
    QString channelName(int index) const;
    QString channelCategoryName(int index) const;
    QString channelGuideId(int index) const;
    int channelCategory(int index) const;
    int filmCategory(int index) const;
    int seriesCategory(int index) const;

    // get_vod_info and get_series_info of an id, or nothing for an unknown one.
    std::optional<QJsonObject> filmInfo(int id) const;
    std::optional<QJsonObject> seriesInfo(int id) const;
    // Whether an episode id belongs to a series of the catalogue.
    bool hasEpisode(int episodeId) const;

    // The programmes of a channel from two hours before `nowSecs` to twelve hours after it.
    std::vector<DemoProgramme> programmes(int index, qint64 nowSecs) const;

    // Addresses of the generated pictures.
    QString logoUrl(int index) const;
    QString posterUrl(const char *kind, int id) const;
    QString liveStreamUrl(int index) const;

    static int seasonsOf(int seriesIndex);
    static int episodesPerSeason(int seriesIndex);
    static int episodeId(int seriesIndex, int season, int number);

private:
    QString filmTitle(int index) const;
    QString seriesTitle(int index) const;

    int m_live;
    int m_films;
    int m_series;
    QString m_origin;
    QString m_user;
    QString m_password;
};

} // namespace telvora::demo
