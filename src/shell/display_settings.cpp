/*
 * Loads the language, theme mode and density from a PreferenceStore as short text names and writes
 * the user's choices back. Each holder starts from its stored value, so its first state already
 * reflects the last choice. A later choice is published first and stored second, so the screens
 * follow it even when storing fails; the returned bool reports only the store. densityScale stands
 * apart and turns a screen size and a density into a zoom factor.
 */
#include "shell/display_settings.h"

#include "shell/localization.h"

#include <algorithm>

namespace telvora {

namespace {

const QString kLanguageKey = QStringLiteral("language_code");
const QString kThemeModeKey = QStringLiteral("theme_mode");
const QString kUiDensityKey = QStringLiteral("ui_density");

// The match is exact and case-sensitive; an unknown name gives nothing, which leaves the default
// to the caller.
template <typename Enum, std::size_t N>
std::optional<Enum> fromName(const QString &name, const std::pair<Enum, const char *> (&names)[N])
{
    for (const auto &[value, text] : names) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

template <typename Enum, std::size_t N>
QString toName(Enum value, const std::pair<Enum, const char *> (&names)[N])
{
    for (const auto &[candidate, text] : names) {
        if (candidate == value)
            return QString::fromLatin1(text);
    }
    return {};
}

const std::pair<ThemeMode, const char *> kThemeModeNames[] = {
    {ThemeMode::system, "system"}, {ThemeMode::light, "light"}, {ThemeMode::dark, "dark"}};
const std::pair<UiDensity, const char *> kUiDensityNames[] = {
    {UiDensity::compact, "compact"}, {UiDensity::normal, "normal"}, {UiDensity::large, "large"}};

} // namespace

std::optional<QString> readStoredLanguage(const PreferenceStore &preferences)
{
    // A missing entry or any other text counts as no choice, since an empty optional equals
    // neither name.
    const std::optional<QString> stored = preferences.getString(kLanguageKey);
    if (stored == QStringLiteral("fr") || stored == QStringLiteral("en"))
        return stored;
    return std::nullopt;
}

LanguageHolder::LanguageHolder(PreferenceStore &preferences, QObject *parent)
    : StateHolder(LanguageState{readStoredLanguage(preferences)}, parent), m_preferences(preferences)
{
    setCurrentLanguageCode(state().code);
}

bool LanguageHolder::setLanguage(const std::optional<QString> &code)
{
    // Any code whose canonical form is not "fr" becomes "en", so the store only gets values that
    // readStoredLanguage accepts.
    std::optional<QString> canonical;
    if (code)
        canonical = canonicalLanguageCode(*code) == QLatin1String("fr") ? QStringLiteral("fr") : QStringLiteral("en");
    // Set before publishing, so that whoever reacts to the new state finds the new code in place.
    setCurrentLanguageCode(canonical);
    publish(LanguageState{canonical});
    // No choice removes the key, and the next start then reads none again.
    return canonical ? m_preferences.setString(kLanguageKey, *canonical) : m_preferences.remove(kLanguageKey);
}

void LanguageHolder::choose(const QString &code)
{
    setLanguage(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
}

QString themeModeName(ThemeMode mode)
{
    return toName(mode, kThemeModeNames);
}

std::optional<ThemeMode> themeModeFromName(const QString &name)
{
    return fromName(name, kThemeModeNames);
}

ThemeMode readStoredThemeMode(const PreferenceStore &preferences)
{
    // A missing entry becomes an empty name, which no table entry matches, so missing and unknown
    // values both end as dark.
    return themeModeFromName(preferences.getString(kThemeModeKey).value_or(QString())).value_or(ThemeMode::dark);
}

ThemeModeHolder::ThemeModeHolder(PreferenceStore &preferences, QObject *parent)
    : StateHolder(ThemeModeState{readStoredThemeMode(preferences)}, parent), m_preferences(preferences)
{
}

bool ThemeModeHolder::setThemeMode(ThemeMode mode)
{
    publish(ThemeModeState{mode});
    return m_preferences.setString(kThemeModeKey, themeModeName(mode));
}

void ThemeModeHolder::choose(const QString &modeName)
{
    // An unknown name changes nothing: it is neither published nor stored.
    if (const auto mode = themeModeFromName(modeName))
        setThemeMode(*mode);
}

QString uiDensityName(UiDensity density)
{
    return toName(density, kUiDensityNames);
}

std::optional<UiDensity> uiDensityFromName(const QString &name)
{
    return fromName(name, kUiDensityNames);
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
    publish(UiDensityState{density});
    return m_preferences.setString(kUiDensityKey, uiDensityName(density));
}

void UiDensityNotifier::choose(const QString &densityName)
{
    if (const auto density = uiDensityFromName(densityName))
        setUiDensity(*density);
}

double densityScale(QSizeF screenSize, UiDensity density, const DeviceFlags &flags)
{
    if (!flags.isTvDevice)
        return 1.0;
    // Without a real size the formula would give the lower limit of 0.5, so the screen stays
    // unscaled instead.
    if (screenSize.width() <= 0 || screenSize.height() <= 0)
        return 1.0;
    double factor = 0.75;
    if (density == UiDensity::normal)
        factor = 0.9;
    else if (density == UiDensity::large)
        factor = 1.05;
    // The shorter side decides, whichever way the screen is turned. A 960 x 540 screen at normal
    // gives 540 * 0.9 / 675 = 0.72; 1920 x 1080 at normal gives 1.44, cut to 1.25.
    const double shortest = std::min(screenSize.width(), screenSize.height());
    // Multiplied before dividing, so that 900 compact gives exactly 1.
    return std::clamp(shortest * factor / 675.0, 0.5, 1.25);
}

} // namespace telvora
