#pragma once
// Keeps a live stream near a buffer depth: the step (seconds libmpv waits to refill after a
// stall, remembered across runs) and a playback rate a few percent off normal.

#include <QString>
#include <QtGlobal>

#include <deque>
#include <optional>

namespace telvora {

class PreferenceStore;

inline const QString kLiveBufferStepKey = QStringLiteral("player_live_buffer_step");

class LiveBufferController {
public:
    static constexpr double kStepSeconds[] = {1.0, 2.0, 3.0, 5.0, 8.0};
    static constexpr int kMaxStep = 4;
    static constexpr qint64 kWindowMicros = 10'000'000;
    static constexpr qint64 kStepDownMicros = 180'000'000;

    // Reads the stored step (clamped; 1 when absent or without a store).
    LiveBufferController(const PreferenceStore *preferences, qint64 nowMicros);

    void reset(qint64 nowMicros);
    // Returns whether the step changed.
    bool sample(qint64 nowMicros, double bufferedSeconds);
    bool raise(qint64 nowMicros);
    std::optional<double> minBuffered() const;

    int step() const { return m_step; }
    double stepSeconds() const { return kStepSeconds[m_step]; }
    // "1.0" ... "8.0", as cache-pause-wait takes it.
    QString stepText() const;
    double speed() const { return m_speed; }

private:
    int m_step = 1;
    double m_speed = 1.0;
    qint64 m_lowBufferMicros;
    std::deque<std::pair<qint64, double>> m_samples;
};

} // namespace telvora
