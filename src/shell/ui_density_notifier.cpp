/*
 * Maps the density setting to and from its stored name, publishes changes to the interface and
 * works out the zoom. The constructor loads the stored choice as the first state, and QML changes
 * it by name through choose(), which goes through setUiDensity().
 */
#include "shell/ui_density_notifier.h"

#include "shell/display_settings.h"

#include <algorithm>

namespace telvora {

namespace {

const QString kUiDensityKey = QStringLiteral("ui_density");

const std::pair<UiDensity, const char *> kUiDensityNames[] = {
    {UiDensity::compact, "compact"}, {UiDensity::normal, "normal"}, {UiDensity::large, "large"}};

} // namespace

QString uiDensityName(UiDensity density)
{
    return settingName(density, kUiDensityNames);
}

std::optional<UiDensity> uiDensityFromName(const QString &name)
{
    return settingFromName(name, kUiDensityNames);
}

UiDensity readStoredUiDensity(const PreferenceStore &preferences)
{
    return uiDensityFromName(preferences.getString(kUiDensityKey).value_or(QString())).value_or(UiDensity::compact);
}

UiDensityNotifier::UiDensityNotifier(PreferenceStore &preferences, QObject *parent)
    : StateHolder(UiDensityState{readStoredUiDensity(preferences)}, parent), m_preferences(preferences)
{
}

bool UiDensityNotifier::setUiDensity(UiDensity density)
{
    // Published before the write, so the interface follows the choice even if storing it fails;
    // the result tells about the store alone.
    publish(UiDensityState{density});
    return m_preferences.setString(kUiDensityKey, uiDensityName(density));
}

void UiDensityNotifier::choose(const QString &densityName)
{
    // An unknown name changes neither the state nor the store.
    if (const auto density = uiDensityFromName(densityName))
        setUiDensity(*density);
}

double densityScale(QSizeF screenSize, UiDensity density, const DeviceFlags &flags)
{
    if (!flags.isTvDevice)
        return 1.0;
    // A screen without a size yet gets no zoom; the clamp below would otherwise turn it into 0.5.
    if (screenSize.width() <= 0 || screenSize.height() <= 0)
        return 1.0;
    double factor = 0.75;
    if (density == UiDensity::normal)
        factor = 0.9;
    else if (density == UiDensity::large)
        factor = 1.05;
    const double shortest = std::min(screenSize.width(), screenSize.height());
    // Multiplied before dividing, so that 900 compact gives exactly 1.
    return std::clamp(shortest * factor / 675.0, 0.5, 1.25);
}

} // namespace telvora
