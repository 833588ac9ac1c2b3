#pragma once
// The user's display settings: the language, the theme mode and the display density, one
// holder a header, and the name tables the stored ones are read and written through.

#include "shell/language_holder.h"
#include "shell/theme_mode_holder.h"
#include "shell/ui_density_notifier.h"

#include <QLatin1String>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace telvora {

// The value a table gives `name`, none when it gives none.
template <typename Enum, std::size_t N>
std::optional<Enum> settingFromName(const QString &name, const std::pair<Enum, const char *> (&names)[N])
{
    for (const auto &[value, text] : names) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

// The name a table gives `value`, empty when it gives none.
template <typename Enum, std::size_t N>
QString settingName(Enum value, const std::pair<Enum, const char *> (&names)[N])
{
    for (const auto &[candidate, text] : names) {
        if (candidate == value)
            return QString::fromLatin1(text);
    }
    return {};
}

} // namespace telvora
