/*
 * Steers playback speed and buffer step from timed buffer readings. Each sample enters a
 * ten-second window whose minimum sets the speed, while a separate clock, restarted by low
 * readings, decides when the step may drop. The caller reports stalls through raise and applies
 * the resulting step and speed itself.
 */
#include "player/live_buffer_controller.h"

#include "base/preferences.h"

#include <algorithm>

namespace telvora {

LiveBufferController::LiveBufferController(const PreferenceStore *preferences, qint64 nowMicros)
    : m_lowBufferMicros(nowMicros)
{
    if (preferences)
        if (const auto stored = preferences->getInt(kLiveBufferStepKey))
            m_step = int(std::clamp<qint64>(*stored, 0, kMaxStep));
}

void LiveBufferController::reset(qint64 nowMicros)
{
    m_speed = 1.0;
    m_samples.clear();
    m_lowBufferMicros = nowMicros;
}

std::optional<double> LiveBufferController::minBuffered() const
{
    if (m_samples.empty())
        return std::nullopt;
    return std::min_element(m_samples.begin(), m_samples.end(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->second;
}

bool LiveBufferController::sample(qint64 nowMicros, double x)
{
    m_samples.emplace_back(nowMicros, x);
    // The sample just added has age zero, so the window never empties and minBuffered() below has
    // a value.
    while (!m_samples.empty() && nowMicros - m_samples.front().first > kWindowMicros)
        m_samples.pop_front();

    const double d = stepSeconds();
    const double m = *minBuffered();
    // The gaps between thresholds stop the speed flapping. With a 2 s step it rises above 2.75 and
    // returns to normal at 2.25; it slows below 1 and recovers at 2. A 1 s step never slows.
    if (m > d + 0.75)
        m_speed = 1.04;
    else if (d >= 2 && m < d / 2)
        m_speed = 0.96;
    else if ((m_speed == 1.04 && m <= d + 0.25) || (m_speed == 0.96 && m >= d))
        m_speed = 1.0;

    if (x < d / 2) {
        m_lowBufferMicros = nowMicros;
        return false;
    }
    if (m_step > 0 && nowMicros - m_lowBufferMicros >= kStepDownMicros) {
        --m_step;
        // Restarting the clock makes each further step down wait another 180 s.
        m_lowBufferMicros = nowMicros;
        return true;
    }
    return false;
}

bool LiveBufferController::raise(qint64 nowMicros)
{
    reset(nowMicros);
    if (m_step >= kMaxStep)
        return false;
    ++m_step;
    return true;
}

QString LiveBufferController::stepText() const
{
    return QString::number(stepSeconds(), 'f', 1);
}

} // namespace telvora
