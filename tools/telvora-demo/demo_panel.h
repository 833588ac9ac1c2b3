#pragma once
// The stand-in Xtream Codes panel over the generated catalogue: the player API, the M3U link of
// the live channels, the XMLTV guide, generated pictures and the media.

#include "support/http_test_server.h"
#include "telvora-demo/demo_catalogue.h"
#include "telvora-demo/demo_media.h"

#include <QString>

namespace telvora::demo {

class DemoPanel {
public:
    static constexpr const char *kUser = "demo";
    static constexpr const char *kPassword = "demo-panel";

    DemoPanel(int size, quint16 port, DemoMedia &media);

    const DemoCatalogue &catalogue() const { return m_catalogue; }
    // Also serves "/demo/live-streams": {"requested": [stream ids in the order asked], "open":
    // [the ids whose stream is still being sent]}, so that a test can tell what plays.
    void serveOn(test::HttpTestServer &server);

    QString origin() const { return m_origin; }
    QString m3uLink() const;

private:
    bool signedIn(const QByteArray &query) const;
    test::HttpAnswer playerApi(const test::HttpRequestRecord &request);
    test::HttpAnswer accountAnswer(const QByteArray &query) const;
    test::HttpAnswer m3u(const test::HttpRequestRecord &request) const;
    test::HttpAnswer guide(const test::HttpRequestRecord &request) const;
    test::HttpAnswer shortGuide(int streamId, std::optional<int> limit) const;
    test::HttpAnswer image(const test::HttpRequestRecord &request) const;
    test::HttpAnswer media(const test::HttpRequestRecord &request);
    // The live streams asked for so far, in order, and those still being sent.
    static test::HttpAnswer liveStreams(const test::HttpTestServer &server);

    QString m_origin;
    DemoCatalogue m_catalogue;
    DemoMedia &m_media;
};

} // namespace telvora::demo
