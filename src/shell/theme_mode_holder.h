#pragma once
// The user's theme mode: held in memory and stored in the preference store (memory first,
// store second).

#include "base/preferences.h"
#include "base/state_holder.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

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

} // namespace telvora
