#pragma once
// One journey's world. The test process starts the stand-in services (tools/telvora-demo) on free
// ports and gives the journey a fresh home folder; each step of the journey is the real
// application started in a child process of this program (its entry, in process, with the
// driver), inside its own D-Bus session with an unlocked keyring, over that home. Two steps over
// the same home are the application started twice.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace telvora::journeys {

// What the child is told through its environment.
inline constexpr const char *kChildVariable = "TELVORA_JOURNEY_CHILD";
inline constexpr const char *kAccountOriginVariable = "TELVORA_JOURNEY_ACCOUNT_ORIGIN";
inline constexpr const char *kPanelOriginVariable = "TELVORA_JOURNEY_PANEL_ORIGIN";
inline constexpr const char *kM3uLinkVariable = "TELVORA_JOURNEY_M3U_LINK";
inline constexpr const char *kShotsVariable = "TELVORA_JOURNEY_SHOTS";
inline constexpr const char *kLiveCountVariable = "TELVORA_JOURNEY_LIVE_COUNT";

// The stand-in panel's login (tools/telvora-demo).
inline const QString kPanelUser = QStringLiteral("demo");
inline const QString kPanelPassword = QStringLiteral("demo-panel");

class StandInServices {
public:
    ~StandInServices();
    // Starts telvora-demo on free ports with a catalogue of `size` live channels; its media
    // are made once into `mediaCache` and kept for the next runs. False (with a failure) when it
    // does not come up.
    bool start(const QString &mediaCache, int size);

    QString accountOrigin;
    QString panelOrigin;
    QString m3uLink;
    QString liveCount;

private:
    QProcess m_process;
};

// Whether a running step is past its limit, asked with its output so far.
using StepLimit = std::function<bool(const QString &output)>;
// The limit of every step unless the caller gives one.
inline constexpr int kStepLimitMs = 240'000;

struct StepResult {
    int exitCode = -1;
    bool skipped = false;
    QString skipReason;
    QString output;
};

class JourneyRun {
public:
    // `name` names the screenshot folder (under the build tree).
    explicit JourneyRun(const QString &name, int catalogueSize = 120);
    bool ready() const { return m_ready; }
    const StandInServices &services() const { return m_services; }
    QString home() const { return m_home.path(); }

    // Runs the child step `Step.<step>` and prints its output; `environment` adds variables
    // (NAME=value). A step past its limit (kStepLimitMs unless `limit` is given) fails and is
    // ended whole: the session, its bus, the keyring daemons and the application with it.
    StepResult step(const QString &step, const QStringList &environment = {}, StepLimit limit = {});

private:
    QTemporaryDir m_home;
    StandInServices m_services;
    QString m_shots;
    bool m_ready = false;
};

// The child's side: what the parent passed.
QString childVariable(const char *name);

} // namespace telvora::journeys
