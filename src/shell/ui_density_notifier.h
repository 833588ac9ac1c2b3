#pragma once
// The user's display density: held in memory and stored in the preference store (memory first,
// store second), and the zoom it gives the whole interface.

#include "base/platform_services.h"
#include "base/preferences.h"
#include "base/state_holder.h"

#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

enum class UiDensity { compact, normal, large };
QString uiDensityName(UiDensity density);
std::optional<UiDensity> uiDensityFromName(const QString &name);

struct UiDensityState {
    UiDensity density = UiDensity::compact;
    bool operator==(const UiDensityState &) const = default;
};

// The density named by ui_density; compact when absent or unknown.
UiDensity readStoredUiDensity(const PreferenceStore &preferences);

// uiDensityNotifier: one per run, owned by whoever installs the App singleton.
class UiDensityNotifier : public StateHolder<UiDensityState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root state")
    Q_PROPERTY(QString density READ densityName NOTIFY changed)
public:
    explicit UiDensityNotifier(PreferenceStore &preferences, QObject *parent = nullptr);

    UiDensity density() const { return state().density; }
    QString densityName() const { return uiDensityName(density()); }

    bool setUiDensity(UiDensity density);
    Q_INVOKABLE void choose(const QString &densityName);

private:
    PreferenceStore &m_preferences;
};

// The zoom of the whole interface: 1 unless on a television; there shortest side / 675 times
// 0.75, 0.9 or 1.05, kept within 0.5 to 1.25.
double densityScale(QSizeF screenSize, UiDensity density, const DeviceFlags &flags = deviceFlags());

// DensityScaler leaves its child alone when the scale is this close to 1.
inline constexpr double kDensityIdentityTolerance = 0.01;

} // namespace telvora
