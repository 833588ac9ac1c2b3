#pragma once
// The user's language, theme mode and display density: each held in memory by a holder and
// stored in the preference store (memory first, store second).

#include "base/preferences.h"
#include "base/platform_services.h"
#include "base/state_holder.h"

#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

// ---- Language

struct LanguageState {
    std::optional<QString> code; // "fr" or "en"; none follows the system
    bool operator==(const LanguageState &) const = default;
};

// "fr" or "en" when language_code holds exactly that; none otherwise.
std::optional<QString> readStoredLanguage(const PreferenceStore &preferences);

class LanguageHolder : public StateHolder<LanguageState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root state")
    // "fr", "en", or "" for System.
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
public:
    // Starts from the stored choice and keeps currentLanguageCode() equal to it.
    explicit LanguageHolder(PreferenceStore &preferences, QObject *parent = nullptr);

    QString languageCode() const { return state().code.value_or(QString()); }

    // Publishes first, then writes language_code (removed for System). Returns the store's result.
    bool setLanguage(const std::optional<QString> &code);
    // From QML: "fr", "en", or "" for System.
    Q_INVOKABLE void choose(const QString &code);

private:
    PreferenceStore &m_preferences;
};

// ---- Theme mode

enum class ThemeMode { system, light, dark };
QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeFromName(const QString &name);

struct ThemeModeState {
    ThemeMode mode = ThemeMode::dark;
    bool operator==(const ThemeModeState &) const = default;
};

// The mode named by theme_mode; dark when absent or unknown.
ThemeMode readStoredThemeMode(const PreferenceStore &preferences);

class ThemeModeHolder : public StateHolder<ThemeModeState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root state")
    // "system", "light" or "dark".
    Q_PROPERTY(QString mode READ modeName NOTIFY changed)
public:
    explicit ThemeModeHolder(PreferenceStore &preferences, QObject *parent = nullptr);

    ThemeMode mode() const { return state().mode; }
    QString modeName() const { return themeModeName(mode()); }

    bool setThemeMode(ThemeMode mode);
    Q_INVOKABLE void choose(const QString &modeName);

private:
    PreferenceStore &m_preferences;
};

// ---- Display density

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
