/*
 * Keeps one theme mode in step between memory, its listeners and the preference store. The
 * constructor starts from the stored text, and later changes go through setThemeMode. Names and
 * enum values are converted both ways by a single table.
 */
#include "shell/theme_mode_holder.h"

#include "shell/display_settings.h"

namespace telvora {

namespace {

const QString kThemeModeKey = QStringLiteral("theme_mode");

const std::pair<ThemeMode, const char *> kThemeModeNames[] = {
    {ThemeMode::system, "system"}, {ThemeMode::light, "light"}, {ThemeMode::dark, "dark"}};

} // namespace

QString themeModeName(ThemeMode mode)
{
    return settingName(mode, kThemeModeNames);
}

std::optional<ThemeMode> themeModeFromName(const QString &name)
{
    return settingFromName(name, kThemeModeNames);
}

ThemeMode readStoredThemeMode(const PreferenceStore &preferences)
{
    return themeModeFromName(preferences.getString(kThemeModeKey).value_or(QString())).value_or(ThemeMode::dark);
}

ThemeModeHolder::ThemeModeHolder(PreferenceStore &preferences, QObject *parent)
    : StateHolder(ThemeModeState{readStoredThemeMode(preferences)}, parent), m_preferences(preferences)
{
}

bool ThemeModeHolder::setThemeMode(ThemeMode mode)
{
    publish(ThemeModeState{mode});
    // The result speaks for the store alone; when it is false, the new mode is still the published
    // one.
    return m_preferences.setString(kThemeModeKey, themeModeName(mode));
}

void ThemeModeHolder::choose(const QString &modeName)
{
    // A name that gives no mode changes neither memory nor store.
    if (const auto mode = themeModeFromName(modeName))
        setThemeMode(*mode);
}

} // namespace telvora
