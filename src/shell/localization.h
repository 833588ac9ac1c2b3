#pragma once
// The English and French text sets. Every user-visible text is an English and a French literal
// at its place of use:
//
//   QString title = tx("Settings", "Paramètres");                 // outside the screen tree
//   QString line = l10n.tx("Retry", "Réessayer");                  // with a given set
//   QString count = l10n.plural(n, tx("%1 channels", "%1 chaînes"), tx("%1 channel", "%1 chaîne"));
//
// In QML the App singleton offers the same: App.tx("Retry", "Réessayer") and
// App.plural(n, other, one[, zero]); bindings using them re-run when the language changes.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace telvora {

enum class PluralCategory { zero, one, two, few, many, other };

// CLDR cardinal category of an integer count in a language ("en" or "fr").
PluralCategory pluralCategory(const QString &localeName, qint64 count);

// The form of a count-dependent text: zero form for 0 when given, the one form for 1, else by
// the language's plural category.
QString choosePlural(const QString &localeName, qint64 count, const QString &other, const QString &one,
                     const std::optional<QString> &zero = std::nullopt);

class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    // "en" or "fr": the canonical name of the set's language, used for plural rules.
    virtual QString localeName() const = 0;

    bool isFrench() const { return localeName() == QLatin1String("fr"); }
    QString tx(const QString &en, const QString &fr) const { return isFrench() ? fr : en; }
    QString plural(qint64 count, const QString &other, const QString &one,
                   const std::optional<QString> &zero = std::nullopt) const
    {
        return choosePlural(localeName(), count, other, one, zero);
    }
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("en"); }
};

class AppLocalizationsFr final : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("fr"); }
};

// The language subtag of a locale name in its canonical form ("iw" gives "he", "fr-CA" gives "fr").
QString canonicalLanguageCode(const QString &localeName);

// English for "en", French for "fr" (country and script ignored); throws ArgumentError otherwise.
const AppLocalizations &lookupAppLocalizations(const QString &localeName);

// The system's preferred locales, first preferred first. Tests may replace them.
QStringList systemUiLanguages();
void setSystemUiLanguagesForTests(const std::optional<QStringList> &languages);

// The language chosen in the settings ("fr" or "en"), or none when following the system.
std::optional<QString> currentLanguageCode();
void setCurrentLanguageCode(const std::optional<QString> &code);

// The system's first preferred locale's language when it is "fr" or "en", else "en".
QString deviceLanguageCode();
// The chosen language, else deviceLanguageCode().
QString activeLanguageCode();
// The set of code outside the screen tree, at the moment it runs.
const AppLocalizations &currentLocalizations();

// The language of the screens: the chosen one, else the first system locale in French or
// English, else English.
QString resolveAppLocale(const std::optional<QString> &chosen, const QStringList &systemLocales);

// The toolkit's own texts and formats follow the screens' language ("en" or "fr"): the default
// locale, and Qt's translations of its standard controls when they are installed.
void applyToolkitLanguage(const QString &code);

// A text in the language of currentLocalizations().
QString tx(const QString &en, const QString &fr);

} // namespace telvora
