#pragma once
// The user's language: held in memory and stored in the preference store (memory first, store
// second).

#include "base/preferences.h"
#include "base/state_holder.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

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

} // namespace telvora
