// What a parsed guide stores: a programme listed twice is stored once, and the window of a
// panel of 100,000 channels is held whole.

#include "catalogue/guide_store.h"
#include "sources/guide_import.h"
#include "source_test_support.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// 2024-03-10T12:00:00Z and the twelve hours after it.
constexpr qint64 kNow = 1'710'072'000'000'000;
constexpr qint64 kWindowEnd = kNow + qint64(720) * 60'000'000;

QByteArray element(const QByteArray &attributes, const QByteArray &inner)
{
    return "<programme " + attributes + ">" + inner + "</programme>\n";
}

// On 2024-03-10, "HHMM" in UTC.
QByteArray timed(const char *start, const char *stop, const char *channel)
{
    QByteArray out = "start=\"20240310" + QByteArray(start) + "00 +0000\"";
    if (*stop)
        out += " stop=\"20240310" + QByteArray(stop) + "00 +0000\"";
    return out + " channel=\"" + channel + "\"";
}

class GuideProgrammes : public CatalogueDbTest {
protected:
    // channel | title | HH:mm-HH:mm (UTC) of the stored guide, sorted.
    QStringList stored()
    {
        QStringList out;
        const auto clock = [](qint64 ms) {
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("HH:mm"));
        };
        for (const DbRow &row : db().query(QStringLiteral("SELECT channel, title, start, stop FROM programs WHERE "
                                                          "playlist = 'p1' AND gen = ?"),
                                           {currentGen(CatalogueKindDb::guide)}))
            out.append(row.text(QStringLiteral("channel")) + " | " + row.text(QStringLiteral("title")) + " | " +
                       clock(row.integer(QStringLiteral("start"))) + "-" + clock(row.integer(QStringLiteral("stop"))));
        out.sort();
        return out;
    }
};

} // namespace

// A guide that repeats a programme element (same channel, start, stop and title) stores it
// once, wherever the repeat stands and however the body arrives; programmes that differ in
// anything all stay.
TEST_F(GuideProgrammes, AProgrammeListedTwiceIsStoredOnce)
{
    const QByteArray news = element(timed("1200", "1300", "a"), "<title>News</title>");
    const QByteArray body =
        "<tv>" + news + news + element(timed("1200", "1300", "b"), "<title>News</title>") +
        element(timed("1200", "1400", "a"), "<title>News</title>") +
        element(timed("1200", "1300", "a"), "<title>News!</title>") +
        element(timed("1300", "1400", "a"), "<title>Sport</title>") +
        // The same instant written in another zone, and another description: the same programme.
        element("start=\"20240310130000 +0100\" stop=\"20240310140000 +0100\" channel=\"a\"",
                "<title>News</title><desc>Repeated</desc>") +
        // Without stop: both end where the next one starts.
        element(timed("1400", "", "d"), "<title>Late</title>") + element(timed("1400", "", "d"), "<title>Late</title>") +
        element(timed("1500", "1600", "d"), "<title>End</title>") + news + "</tv>\n";
    const QStringList expected = {"a | News | 12:00-13:00", "a | News | 12:00-14:00", "a | News! | 12:00-13:00",
                                  "a | Sport | 13:00-14:00", "b | News | 12:00-13:00", "d | End | 15:00-16:00",
                                  "d | Late | 14:00-15:00"};
    for (const qsizetype piece : {body.size(), qsizetype(1), qsizetype(29)}) {
        SCOPED_TRACE(piece);
        GuideByteParser parser(kNow, kWindowEnd, QStringLiteral("bad text"));
        for (qsizetype at = 0; at < body.size(); at += piece)
            parser.feed(QByteArrayView(body).sliced(at, std::min(piece, body.size() - at)));
        EXPECT_EQ(importHeldGuide(CatalogueTarget(CatalogueKindDb::guide, QStringLiteral("p1")), parser.finish()), 7);
        EXPECT_EQ(stored(), expected);
    }
}

// The coming 12 hours of a panel of 100,000 channels (15 programmes each, 1.5 million in all)
// are held whole, where a guide that never ends fails (hostile_answers_test).
TEST(GuideWindow, APanelOf100000ChannelsIsHeldWhole)
{
    constexpr int kChannels = 100'000;
    constexpr int kPerChannel = 15;
    QByteArray times[kPerChannel + 1];
    for (int i = 0; i <= kPerChannel; ++i)
        times[i] = QDateTime::fromMSecsSinceEpoch(kNow / 1000 + qint64(i) * 48 * 60'000, Qt::UTC)
                       .toString(QStringLiteral("yyyyMMddhhmmss"))
                       .toLatin1();
    XmltvParser parser(kNow, kWindowEnd);
    parser.feed(QByteArrayView("<tv>\n"));
    QByteArray piece;
    for (int c = 0; c < kChannels; ++c) {
        const QByteArray channel = "ch" + QByteArray::number(c) + ".panel";
        for (int i = 0; i < kPerChannel; ++i)
            piece += "<programme start=\"" + times[i] + " +0000\" stop=\"" + times[i + 1] + " +0000\" channel=\"" +
                     channel + "\"><title>Show " + QByteArray::number((c + i) % 40) + "</title></programme>\n";
        if (c % 1000 == 999) {
            parser.feed(QByteArrayView(piece));
            piece.clear();
        }
    }
    parser.feed(QByteArrayView("</tv>\n"));
    EXPECT_EQ(parser.programmeCount(), qint64(kChannels) * kPerChannel);
    EXPECT_EQ(parser.finish().channels.size(), size_t(kChannels));
}
