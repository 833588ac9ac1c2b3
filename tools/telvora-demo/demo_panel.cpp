/*
 * Answers the panel's HTTP requests: the JSON API, the M3U playlist, the XMLTV guide, generated
 * pictures and the media addresses. serveOn() ties each path to a handler, which checks the
 * credentials where they are needed and then asks the catalogue for items or DemoMedia for a
 * stream. Long lists are produced in numbered pieces, each built from its index alone, so a large
 * catalogue is never held as one text. Those producers keep a pointer to the panel and run after
 * the handler has returned, so the panel must outlive the answers being sent.
 */
#include "telvora-demo/demo_panel.h"

#include "telvora-demo/demo_http.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>

namespace telvora::demo {

using test::HttpAnswer;
using test::HttpRequestRecord;

namespace {

// Elements per piece of a streamed list.
constexpr int kBatch = 200;
// Channels per piece of the guide.
constexpr int kGuideBatch = 50;

// Callers pass objects. A value that is neither an object nor a list would come out as "[]".
QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
}

// A JSON list of `count` items streamed in pieces; `item(k)` is the k-th of the list.
HttpAnswer streamedList(int count, std::function<QJsonObject(int)> item)
{
    // For 450 items, pieces 0 to 2 hold 200, 200 and 50, the last one adds the "]", and piece 3
    // ends the answer. An empty list still gets piece 0, which is then "[]".
    return HttpAnswer::produced(
        [count, item = std::move(item)](qint64 index) -> std::optional<QByteArray> {
            const qint64 first = index * kBatch;
            if (index > 0 && first >= count)
                return std::nullopt;
            QByteArray out = index == 0 ? "[" : "";
            for (qint64 k = first; k < std::min<qint64>(count, first + kBatch); ++k) {
                // Tested on the position in the whole list, not in the piece, so the comma between
                // two pieces is written as well.
                if (k > 0)
                    out += ',';
                out += compact(item(int(k)));
            }
            if (first + kBatch >= count)
                out += ']';
            return out;
        },
        "application/json");
}

// Items of one category (1-based id) when asked, else all: categories take indices in turn.
HttpAnswer itemsOf(int total, int categories, const QString &categoryId, std::function<QJsonObject(int)> item)
{
    // An id that is missing or not a number gives the full list; a number outside the categories
    // gives an empty one.
    bool ok = false;
    const int category = categoryId.toInt(&ok);
    if (categoryId.isEmpty() || !ok)
        return streamedList(total, std::move(item));
    if (category < 1 || category > categories)
        return HttpAnswer::json("[]");
    // The number of indices that fall in this category, rounded up. With 10 items in 4 categories,
    // category 2 has (10 - 2 + 4) / 4 = 3 items, at indices 1, 5 and 9, and category 3 has 2. This
    // holds only while item i belongs to category i % categories + 1.
    const int count = (total - category + categories) / categories;
    return streamedList(count, [item = std::move(item), category, categories](int k) {
        return item(category - 1 + k * categories);
    });
}

// The offset is written as a fixed +0000, so the time must be formatted in UTC: 0 gives
// "19700101000000 +0000".
QByteArray xmltvTime(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + " +0000";
}

// Covers <, >, & and the double quote but not the apostrophe, so attributes built with it must be
// in double quotes.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A square logo or a tall poster: colours and shape from the id, no text.
QImage picture(int id, bool poster)
{
    const QSize size = poster ? QSize(160, 240) : QSize(96, 96);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // 47 and 360 share no factor, so 360 ids in a row get different hues. Id 10 gives 470 % 360 =
    // 110, and the gradient ends at 170.
    const int hue = (id * 47) % 360;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv(hue, 170, 210));
    gradient.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 200, 90));
    // Has to cover the whole image: a new QImage of a given size starts with undefined pixels.
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    const int side = size.width() / 2;
    const QRect shape((size.width() - side) / 2, (size.height() - side) / 2, side, side);
    switch (id % 3) {
    case 0: painter.drawEllipse(shape); break;
    case 1: painter.drawRoundedRect(shape, 10, 10); break;
    default: painter.drawPolygon(QPolygon({shape.bottomLeft(), QPoint(shape.center().x(), shape.top()), shape.bottomRight()})); break;
    }
    return image;
}

// "/a/b/c.ext" without the leading "/" and the extension.
QList<QByteArray> segments(const QByteArray &path)
{
    // The dot counts only after the last slash, so a dot in a folder or user name is kept.
    // "/live/u/p/7.ts" becomes live, u, p, 7.
    QByteArray trimmed = path.mid(1);
    if (const qsizetype dot = trimmed.lastIndexOf('.'); dot > trimmed.lastIndexOf('/'))
        trimmed.truncate(dot);
    return trimmed.split('/');
}

} // namespace

// m_origin is passed on to the catalogue, so it must be declared before m_catalogue: members are
// built in the order of declaration. The media object is shared, not copied, and must outlive the
// panel.
DemoPanel::DemoPanel(int size, quint16 port, DemoMedia &media)
    : m_origin(QStringLiteral("http://127.0.0.1:%1").arg(port)),
      m_catalogue(size, m_origin, QString::fromLatin1(kUser), QString::fromLatin1(kPassword)), m_media(media)
{
}

// The user and password go in unescaped, so both constants must be made of characters that are
// plain in a query string.
QString DemoPanel::m3uLink() const
{
    return m_origin + QStringLiteral("/get.php?username=%1&password=%2&type=m3u_plus&output=ts")
                          .arg(QLatin1String(kUser), QLatin1String(kPassword));
}

// The handlers capture the panel, and the last one the server too, so both must exist for as long
// as requests are served.
void DemoPanel::serveOn(test::HttpTestServer &server)
{
    server.routeBy("GET", "/player_api.php", [this](const HttpRequestRecord &r) { return playerApi(r); });
    server.routeBy("GET", "/get.php", [this](const HttpRequestRecord &r) { return m3u(r); });
    server.routeBy("GET", "/xmltv.php", [this](const HttpRequestRecord &r) { return guide(r); });
    server.routeUnder("GET", "/images/", [this](const HttpRequestRecord &r) { return image(r); });
    // One handler takes all three; it tells them apart by the first part of the path.
    for (const char *prefix : {"/live/", "/movie/", "/series/"})
        server.routeUnder("GET", prefix, [this](const HttpRequestRecord &r) { return media(r); });
    server.routeBy("GET", "/demo/live-streams", [&server](const HttpRequestRecord &) { return liveStreams(server); });
}

// Works from the server's record of requests, not from what was served: a channel asked for twice
// is listed twice, and a request refused for its password or unknown id is listed too. "open"
// holds those whose answer has not ended.
HttpAnswer DemoPanel::liveStreams(const test::HttpTestServer &server)
{
    QJsonArray requested;
    QJsonArray open;
    for (const HttpRequestRecord &r : server.requests()) {
        const QList<QByteArray> parts = segments(r.path);
        bool ok = false;
        // "ok" stays false for paths of another shape, so they are skipped along with ids that are
        // not numbers.
        const int id = parts.size() == 4 && parts[0] == "live" ? parts[3].toInt(&ok) : 0;
        if (!ok)
            continue;
        requested.append(id);
        if (!r.ended())
            open.append(id);
    }
    return HttpAnswer::json(QJsonDocument(QJsonObject{{"requested", requested}, {"open", open}}).toJson(QJsonDocument::Compact));
}

bool DemoPanel::signedIn(const QByteArray &query) const
{
    const FormValues values = FormValues::parse(query);
    return values.value("username") == QLatin1String(kUser) && values.value("password") == QLatin1String(kPassword);
}

// Wrong credentials get a JSON body with "auth" 0, not the 401 that the playlist and the guide
// give.
HttpAnswer DemoPanel::accountAnswer(const QByteArray &query) const
{
    if (!signedIn(query))
        return HttpAnswer::json(R"({"user_info":{"auth":0}})");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The dates move with the clock, 365 days ahead and 30 days back, so the account never
    // expires. Many numbers are sent as strings, while "auth" is a real number.
    const QJsonObject user{{"username", kUser},
                           {"password", kPassword},
                           {"message", "Telvora demo panel"},
                           {"auth", 1},
                           {"status", "Active"},
                           {"exp_date", QString::number(now + 365LL * 86400)},
                           {"is_trial", "0"},
                           {"active_cons", "0"},
                           {"created_at", QString::number(now - 30LL * 86400)},
                           {"max_connections", "2"},
                           {"allowed_output_formats", QJsonArray{"m3u8", "ts"}}};
    const QJsonObject server{{"url", "127.0.0.1"},
                             {"port", m_origin.section(QLatin1Char(':'), -1)},
                             {"server_protocol", "http"},
                             {"timezone", "UTC"},
                             {"timestamp_now", now},
                             {"time_now", QDateTime::fromSecsSinceEpoch(now, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
    return HttpAnswer::json(compact(QJsonObject{{"user_info", user}, {"server_info", server}}));
}

HttpAnswer DemoPanel::playerApi(const HttpRequestRecord &request)
{
    const FormValues query = FormValues::parse(request.query);
    const QString action = query.value("action");
    // A request without an action is the sign-in itself. An action with wrong credentials ends
    // here too and gets "auth" 0, so everything below may assume a signed-in client.
    if (action.isEmpty() || !signedIn(request.query))
        return accountAnswer(request.query);
    const DemoCatalogue &c = m_catalogue;
    const QString category = query.value("category_id");
    if (action == QLatin1String("get_live_categories"))
        return HttpAnswer::json(c.liveCategories());
    if (action == QLatin1String("get_vod_categories"))
        return HttpAnswer::json(c.filmCategories());
    if (action == QLatin1String("get_series_categories"))
        return HttpAnswer::json(c.seriesCategories());
    // The item functions outlive this call, so they reach the catalogue through the panel and not
    // through the locals above.
    if (action == QLatin1String("get_live_streams"))
        return itemsOf(c.liveCount(), c.liveCategoryCount(), category, [this](int i) { return m_catalogue.channel(i); });
    if (action == QLatin1String("get_vod_streams"))
        return itemsOf(c.filmCount(), c.filmCategoryCount(), category, [this](int i) { return m_catalogue.film(i); });
    if (action == QLatin1String("get_series"))
        return itemsOf(c.seriesCount(), c.seriesCategoryCount(), category, [this](int i) { return m_catalogue.series(i); });
    if (action == QLatin1String("get_vod_info")) {
        // A missing id or one that is not a number reads as 0, below the first panel id, 1. An
        // unknown id is answered with an empty list, not an error status.
        const std::optional<QJsonObject> info = c.filmInfo(query.value("vod_id").toInt());
        return HttpAnswer::json(info ? compact(*info) : QByteArray("[]"));
    }
    if (action == QLatin1String("get_series_info")) {
        const std::optional<QJsonObject> info = c.seriesInfo(query.value("series_id").toInt());
        return HttpAnswer::json(info ? compact(*info) : QByteArray("[]"));
    }
    if (action == QLatin1String("get_short_epg") || action == QLatin1String("get_simple_data_table")) {
        bool hasLimit = false;
        const int limit = query.value("limit").toInt(&hasLimit);
        const bool table = action == QLatin1String("get_simple_data_table");
        // The full table has no limit. The short guide takes a positive "limit" and falls back to
        // 4 when it is missing, zero, negative or not a number.
        return shortGuide(query.value("stream_id").toInt(),
                          table ? std::nullopt : std::optional<int>(hasLimit && limit > 0 ? limit : 4));
    }
    return HttpAnswer::json(R"({"error":"unknown action"})").withStatus(400);
}

HttpAnswer DemoPanel::shortGuide(int streamId, std::optional<int> limit) const
{
    QJsonArray listings;
    // An unknown stream is not an error: it gets an empty "epg_listings".
    if (streamId >= 1 && streamId <= m_catalogue.liveCount()) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        int serial = 0;
        for (const DemoProgramme &p : m_catalogue.programmes(streamId - 1, now)) {
            // Counted before the filter below, so a programme has the same id in the short guide
            // and in the full table of the same moment. The third programme of stream 7 gets 703;
            // ids stay distinct between channels while each has fewer than 100 programmes.
            ++serial;
            // With a limit, programmes already over are left out and do not use it up. Without
            // one, the past ones are listed as well.
            if (limit && (p.stopSecs <= now || listings.size() >= *limit))
                continue;
            const auto local = [](qint64 secs) {
                return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            };
            // The title and description travel as Base64 of their UTF-8 text. The start second
            // belongs to a programme and the stop second does not, so when one follows another
            // directly only one is marked as playing.
            listings.append(QJsonObject{{"id", QString::number(streamId * 100 + serial)},
                                        {"epg_id", QString::number(streamId)},
                                        {"title", QString::fromLatin1(p.title.toUtf8().toBase64())},
                                        {"lang", "en"},
                                        {"start", local(p.startSecs)},
                                        {"end", local(p.stopSecs)},
                                        {"description", QString::fromLatin1(p.description.toUtf8().toBase64())},
                                        {"channel_id", m_catalogue.channelGuideId(streamId - 1)},
                                        {"start_timestamp", QString::number(p.startSecs)},
                                        {"stop_timestamp", QString::number(p.stopSecs)},
                                        {"now_playing", p.startSecs <= now && now < p.stopSecs ? 1 : 0},
                                        {"has_archive", 0}});
        }
    }
    return HttpAnswer::json(compact(QJsonObject{{"epg_listings", listings}}));
}

HttpAnswer DemoPanel::m3u(const HttpRequestRecord &request) const
{
    if (!signedIn(request.query))
        return HttpAnswer::status(401, "Unauthorized");
    const int count = m_catalogue.liveCount();
    return HttpAnswer::produced(
        [this, count](qint64 index) -> std::optional<QByteArray> {
            // Cut as in streamedList(), without a closing piece. With no channels, piece 0 still
            // sends the "#EXTM3U" line.
            const qint64 first = index * kBatch;
            if (index > 0 && first >= count)
                return std::nullopt;
            QByteArray out = index == 0 ? QByteArray("#EXTM3U\n") : QByteArray();
            for (qint64 i = first; i < std::min<qint64>(count, first + kBatch); ++i) {
                const int k = int(i);
                // The quoted attributes are escaped, but the name after the comma is sent as it
                // is, since it runs to the end of the line; a channel name must therefore hold no
                // line break.
                out += "#EXTINF:-1 tvg-id=\"" + escaped(m_catalogue.channelGuideId(k)) + "\" tvg-name=\"" +
                       escaped(m_catalogue.channelName(k)) + "\" tvg-logo=\"" + escaped(m_catalogue.logoUrl(k)) +
                       "\" group-title=\"" + escaped(m_catalogue.channelCategoryName(k)) + "\"," +
                       m_catalogue.channelName(k).toUtf8() + "\n" + m_catalogue.liveStreamUrl(k).toUtf8() + "\n";
            }
            return out;
        },
        "audio/x-mpegurl");
}

HttpAnswer DemoPanel::guide(const HttpRequestRecord &request) const
{
    if (!signedIn(request.query))
        return HttpAnswer::status(401, "Unauthorized");
    const int count = m_catalogue.liveCount();
    // Taken once for the whole answer, so that all pieces describe the same span of hours however
    // long the sending takes.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Rounded up. 120 channels make 3 pieces of channels: index 0 is the header, 1 to 3 the
    // channels, 4 to 6 their programmes, 7 the closing tag, and 8 ends the answer. With no
    // channels, the closing tag follows the header at index 1.
    const qint64 channelPieces = (count + kGuideBatch - 1) / kGuideBatch;
    return HttpAnswer::produced(
        [this, count, now, channelPieces](qint64 index) -> std::optional<QByteArray> {
            if (index == 0)
                return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                                  "<tv generator-info-name=\"telvora-demo\">\n");
            if (index > 2 * channelPieces + 1)
                return std::nullopt;
            if (index == 2 * channelPieces + 1)
                return QByteArray("</tv>\n");
            // The channels first, then the programmes, kGuideBatch channels a piece.
            const bool programmes = index > channelPieces;
            // Both passes start again from channel 0. With 3 channel pieces, index 2 and index 5
            // both start at channel 50.
            const int first = int((programmes ? index - channelPieces - 1 : index - 1) * kGuideBatch);
            QByteArray out;
            for (int k = first; k < std::min(count, first + kGuideBatch); ++k) {
                const QByteArray id = escaped(m_catalogue.channelGuideId(k));
                if (!programmes) {
                    out += "  <channel id=\"" + id + "\"><display-name>" + escaped(m_catalogue.channelName(k)) +
                           "</display-name><icon src=\"" + escaped(m_catalogue.logoUrl(k)) + "\"/></channel>\n";
                    continue;
                }
                for (const DemoProgramme &p : m_catalogue.programmes(k, now))
                    out += "  <programme start=\"" + xmltvTime(p.startSecs) + "\" stop=\"" + xmltvTime(p.stopSecs) +
                           "\" channel=\"" + id + "\"><title>" + escaped(p.title) + "</title><desc>" +
                           escaped(p.description) + "</desc></programme>\n";
            }
            return out;
        },
        "application/xml");
}

// Pictures are served without credentials, and drawn anew for each request.
HttpAnswer DemoPanel::image(const HttpRequestRecord &request) const
{
    // /images/<logo|film|series|episode>/<id>.png
    const QList<QByteArray> parts = segments(request.path);
    bool ok = false;
    const int id = parts.size() == 3 ? parts[2].toInt(&ok) : 0;
    // The ending is tested on the full path, because segments() has already dropped the extension.
    if (!ok || id < 1 || !request.path.endsWith(".png"))
        return HttpAnswer::status(404, "Not Found");
    const QByteArray &kind = parts[1];
    if (kind == "logo" && id <= m_catalogue.liveCount())
        return HttpAnswer::bytes(pngOf(picture(id, false)), "image/png");
    // Films and series are numbered from 1 without gaps, so a bound is enough; episode ids are
    // computed from series, season and number and have to be looked up. All three use the tall
    // format.
    if ((kind == "film" && id <= m_catalogue.filmCount()) || (kind == "series" && id <= m_catalogue.seriesCount()) ||
        (kind == "episode" && m_catalogue.hasEpisode(id)))
        return HttpAnswer::bytes(pngOf(picture(id, true)), "image/png");
    return HttpAnswer::status(404, "Not Found");
}

HttpAnswer DemoPanel::media(const HttpRequestRecord &request)
{
    // /<live|movie|series>/<user>/<password>/<id>.<ext>
    const QList<QByteArray> parts = segments(request.path);
    if (parts.size() != 4)
        return HttpAnswer::status(404, "Not Found");
    // Decoded after the path is split, so an escaped slash in a name does not make an extra part.
    const QString user = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[1]));
    const QString password = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[2]));
    if (user != QLatin1String(kUser) || password != QLatin1String(kPassword))
        return HttpAnswer::status(401, "Unauthorized");
    bool ok = false;
    const int id = parts[3].toInt(&ok);
    if (!ok)
        return HttpAnswer::status(404, "Not Found");
    // The extension plays no part: "7.ts" and "7.m3u8" both get the transport stream of channel 7.
    if (parts[0] == "live" && id >= 1 && id <= m_catalogue.liveCount())
        return m_media.liveAnswer(id);
    // Films and episodes all share one clip, so the id only decides between an answer and a 404.
    // The request is passed on for its Range header.
    if ((parts[0] == "movie" && id >= 1 && id <= m_catalogue.filmCount()) ||
        (parts[0] == "series" && m_catalogue.hasEpisode(id)))
        return m_media.filmAnswer(request);
    return HttpAnswer::status(404, "Not Found");
}

} // namespace telvora::demo
