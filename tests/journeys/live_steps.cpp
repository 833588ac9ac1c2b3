#include "journeys/live_steps.h"

#include "catalogue/text.h"
#include "journeys/journey_run.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace telvora::journeys {

using telvora::demo::DemoCatalogue;

DemoCatalogue standInCatalogue()
{
    return DemoCatalogue(childVariable(kLiveCountVariable).toInt(), childVariable(kPanelOriginVariable), kPanelUser,
                         kPanelPassword);
}

QString shownChannel(const DemoCatalogue &catalogue, int index)
{
    return telvora::channelDisplayName(catalogue.channelName(index));
}

int channelShownAs(const DemoCatalogue &catalogue, int category, const QString &name)
{
    // Categories are interleaved in the catalogue, so a category's channels lie one category count
    // apart: with 4 categories, category 1 holds indexes 1, 5, 9 and so on. If two channels are
    // shown alike, the lowest index wins.
    for (int i = category; i < catalogue.liveCount(); i += catalogue.liveCategoryCount())
        if (shownChannel(catalogue, i) == name)
            return i;
    return -1;
}

QStringList channelsShownIn(const DemoCatalogue &catalogue, int category)
{
    QStringList names;
    for (int i = category; i < catalogue.liveCount(); i += catalogue.liveCategoryCount())
        names << shownChannel(catalogue, i);
    return names;
}

LiveStreams liveStreams()
{
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(
        network.get(QNetworkRequest(QUrl(childVariable(kPanelOriginVariable) + QStringLiteral("/demo/live-streams")))));
    // qWait keeps the event loop running, without which the reply would never finish. An
    // unfinished reply gives empty lists, and so does a body that is not a JSON object.
    QDeadlineTimer deadline(3'000);
    while (!reply->isFinished() && !deadline.hasExpired())
        QTest::qWait(10);
    LiveStreams streams;
    if (!reply->isFinished())
        return streams;
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    for (const QJsonValue id : answer.value(QLatin1String("requested")).toArray())
        streams.requested << id.toInt();
    for (const QJsonValue id : answer.value(QLatin1String("open")).toArray())
        streams.open << id.toInt();
    return streams;
}

QString livePlayerTitle(AppDriver &driver)
{
    // The header must be tried first: a label on the page behind it could otherwise answer for the
    // full-screen player.
    if (QQuickItem *name = AppDriver::findIn(driver.find(QStringLiteral("headerChannelName")), QStringLiteral("channelName")))
        return name->property("text").toString();
    for (const QString &label : {QStringLiteral("compactChannelTitle"), QStringLiteral("pageChannelTitle"),
                                 QStringLiteral("previewTitle")})
        if (QQuickItem *name = AppDriver::findIn(driver.find(label), QStringLiteral("channelName")))
            return name->property("text").toString();
    return {};
}

bool playsChannel(AppDriver &driver, const DemoCatalogue &catalogue, int category, const QString &name,
                  const QString &way, int timeoutMs)
{
    const int index = channelShownAs(catalogue, category, name);
    if (index < 0) {
        ADD_FAILURE() << way.toStdString() << ": no channel of the category is shown as " << name.toStdString();
        return false;
    }
    // Stream ids count from 1 and catalogue indexes from 0: index 5 is stream 6.
    const int stream = index + 1;
    LiveStreams last;
    QString title;
    const bool plays = driver.waitUntil(
        [&] {
            title = livePlayerTitle(driver);
            // Black until the picture comes, and no error.
            if (title != name || driver.find(QStringLiteral("blackLayer")) || driver.find(QStringLiteral("errorText")))
                return false;
            // Asked only once the screen is right, so polls spent on loading send no request. On a
            // failure these lists may therefore be empty or older than the title reported.
            last = liveStreams();
            return !last.requested.isEmpty() && last.requested.last() == stream && last.open == QList<int>{stream};
        },
        QStringLiteral("%1: \"%2\" (stream %3) playing alone").arg(way, name).arg(stream), timeoutMs);
    if (!plays) {
        QStringList asked, open;
        for (int id : std::as_const(last.requested))
            asked << QString::number(id);
        for (int id : std::as_const(last.open))
            open << QString::number(id);
        ADD_FAILURE() << way.toStdString() << ": the title reads \"" << title.toStdString() << "\"; streams asked for "
                      << asked.join(QLatin1Char(' ')).toStdString() << ", still sent "
                      << open.join(QLatin1Char(' ')).toStdString();
    }
    return plays;
}

QQuickItem *playerControl(AppDriver &driver, const QString &name)
{
    QQuickItem *control = nullptr;
    driver.waitUntil(
        [&] {
            driver.hover(driver.find(QStringLiteral("playerContent")));
            control = driver.find(name);
            return control && control->isEnabled();
        },
        QStringLiteral("the player's \"%1\", enabled").arg(name));
    // The wait's result is not used, so a control found but still disabled at the timeout has to
    // be turned away here.
    return control && control->isEnabled() ? control : nullptr;
}

QString zappedFrom(AppDriver &driver, const DemoCatalogue &catalogue, int category, const QString &before,
                   const QString &way)
{
    QString now;
    if (!driver.waitUntil([&] { return !(now = livePlayerTitle(driver)).isEmpty() && now != before; },
                          QStringLiteral("%1: another channel than \"%2\"").arg(way, before)))
        return {};
    // The title must belong to the category, or the check fails at once without waiting.
    return playsChannel(driver, catalogue, category, now, way) ? now : QString();
}

} // namespace telvora::journeys
