/*
 * Loads the stored language choice and carries each later change, through setLanguage, to the
 * process-wide code, the published state and the preference store, in that order.
 */
#include "shell/language_holder.h"

#include "shell/localization.h"

namespace telvora {

namespace {

const QString kLanguageKey = QStringLiteral("language_code");

} // namespace

std::optional<QString> readStoredLanguage(const PreferenceStore &preferences)
{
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
    std::optional<QString> canonical;
    // Everything but French becomes English: "fr-CA" is kept as "fr", "de" as "en". No value stays
    // none.
    if (code)
        canonical = canonicalLanguageCode(*code) == QLatin1String("fr") ? QStringLiteral("fr") : QStringLiteral("en");
    // Set before publish, so that whatever reacts to the new state already finds the new code in
    // currentLanguageCode().
    setCurrentLanguageCode(canonical);
    publish(LanguageState{canonical});
    return canonical ? m_preferences.setString(kLanguageKey, *canonical) : m_preferences.remove(kLanguageKey);
}

void LanguageHolder::choose(const QString &code)
{
    setLanguage(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
}

} // namespace telvora
