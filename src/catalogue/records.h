#pragma once
// The catalogue records. A record never changes after it is built and has no value equality:
// lists hold shared pointers and match records by key (url for channels, id otherwise).
// Built from anything but a database row, names and categories are normalised; categories
// (and a film's extension) are always interned. toJson writes every key (null when absent);
// QJsonObject keeps its keys in name order, so the listed order is not kept in the text.

#include "catalogue/lazy_text.h"
#include "catalogue/sqlite_db.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace telvora {

class Channel;
class Film;
class Series;
using ChannelPtr = std::shared_ptr<const Channel>;
using FilmPtr = std::shared_ptr<const Film>;
using SeriesPtr = std::shared_ptr<const Series>;

// Any record a catalogue writer takes.
using CatalogueRecord = std::variant<ChannelPtr, FilmPtr, SeriesPtr>;

class Channel {
public:
    Channel(const QString &name, const QString &url, std::optional<QString> logo = std::nullopt,
            const std::optional<QString> &category = std::nullopt, std::optional<QString> epgStreamId = std::nullopt,
            std::optional<QString> epgChannelId = std::nullopt);

    // "name", "url" (required texts), "logoUrl", "groupTitle", "epgStreamId", "epgChannelId".
    static ChannelPtr fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // Columns name, url, logo, category, epg_stream_id, epg_channel_id, source.
    static ChannelPtr fromRow(const DbRow &row);

    const QString &name() const { return m_name; }
    const QString &url() const { return m_url; }
    const std::optional<QString> &logo() const { return m_logo; }
    const std::optional<QString> &category() const { return m_category; }
    const std::optional<QString> &epgStreamId() const { return m_epgStreamId; }
    const std::optional<QString> &epgChannelId() const { return m_epgChannelId; }
    // The playlist the row came from; only records read from the database carry it.
    const std::optional<QString> &source() const { return m_source; }
    const QString &nameLower() const;
    const QString &displayName() const;

private:
    struct FromRow {};
    Channel(FromRow, const DbRow &row);

    QString m_name;
    QString m_url;
    std::optional<QString> m_logo;
    std::optional<QString> m_category;
    std::optional<QString> m_epgStreamId;
    std::optional<QString> m_epgChannelId;
    std::optional<QString> m_source;
    LazyText m_nameLower;
    LazyText m_displayName;
};

class Film {
public:
    // added: microseconds since the epoch.
    Film(const QString &id, const QString &name, const QString &extension, std::optional<QString> poster = std::nullopt,
         const std::optional<QString> &category = std::nullopt, std::optional<double> rating = std::nullopt,
         std::optional<qint64> added = std::nullopt);

    // "id", "name" (required texts), "ext" (missing or null reads as "mp4"), "poster",
    // "category", "rating" (number), "added" (integer milliseconds).
    static FilmPtr fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // Columns id, name, extension, poster, category, rating, added_at, source; an added_at that
    // is not an integer or lies outside the range of times reads as none.
    static FilmPtr fromRow(const DbRow &row);

    const QString &id() const { return m_id; }
    const std::optional<QString> &source() const { return m_source; }
    const QString &name() const { return m_name; }
    const QString &extension() const { return m_extension; }
    const std::optional<QString> &poster() const { return m_poster; }
    const std::optional<QString> &category() const { return m_category; }
    const std::optional<double> &rating() const { return m_rating; }
    // Microseconds since the epoch.
    const std::optional<qint64> &added() const { return m_added; }
    // The stored form: floored milliseconds.
    std::optional<qint64> addedMillis() const;
    const QString &nameLower() const;

private:
    struct FromRow {};
    Film(FromRow, const DbRow &row);

    QString m_id;
    std::optional<QString> m_source;
    QString m_name;
    QString m_extension;
    std::optional<QString> m_poster;
    std::optional<QString> m_category;
    std::optional<double> m_rating;
    std::optional<qint64> m_added;
    LazyText m_nameLower;
};

class Series {
public:
    // added: microseconds since the epoch.
    Series(const QString &id, const QString &name, std::optional<QString> cover = std::nullopt,
           const std::optional<QString> &category = std::nullopt, std::optional<double> rating = std::nullopt,
           std::optional<qint64> added = std::nullopt);

    // "id", "name" (required texts), "cover", "category", "rating", "added".
    static SeriesPtr fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // Columns id, name, cover, category, rating, added_at, source.
    static SeriesPtr fromRow(const DbRow &row);

    const QString &id() const { return m_id; }
    const std::optional<QString> &source() const { return m_source; }
    const QString &name() const { return m_name; }
    const std::optional<QString> &cover() const { return m_cover; }
    const std::optional<QString> &category() const { return m_category; }
    const std::optional<double> &rating() const { return m_rating; }
    const std::optional<qint64> &added() const { return m_added; }
    std::optional<qint64> addedMillis() const;
    const QString &nameLower() const;

private:
    struct FromRow {};
    Series(FromRow, const DbRow &row);

    QString m_id;
    std::optional<QString> m_source;
    QString m_name;
    std::optional<QString> m_cover;
    std::optional<QString> m_category;
    std::optional<double> m_rating;
    std::optional<qint64> m_added;
    LazyText m_nameLower;
};

} // namespace telvora
