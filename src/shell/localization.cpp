/*
 * Chooses between English and French for texts, plural forms and the toolkit's own strings. A
 * language chosen through setCurrentLanguageCode wins; without one the system's preferred
 * languages decide. The lookups share two process-wide values, the chosen code and an optional
 * replacement for the system list, and read them on every call, so a change takes effect with the
 * next text. Locale names pass through canonicalLanguageCode before they are compared, which is
 * why regional names such as "fr-CA" match.
 */
#include "shell/localization.h"

#include "base/errors.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace telvora {

namespace {

std::optional<QStringList> g_systemLanguagesOverride;
std::optional<QString> g_currentLanguageCode;

const AppLocalizationsEn g_english;
const AppLocalizationsFr g_french;

} // namespace

PluralCategory pluralCategory(const QString &localeName, qint64 count)
{
    const qint64 n = count < 0 ? -count : count;
    if (localeName == QLatin1String("fr")) {
        // French counts 0 as singular, so without a zero form a count of 0 takes the `one` text;
        // in English it takes `other`.
        if (n == 0 || n == 1)
            return PluralCategory::one;
        // Zero has returned above, so this matches whole millions only: 2,000,000 is `many`,
        // 2,000,001 is `other`.
        if (n % 1'000'000 == 0)
            return PluralCategory::many;
        return PluralCategory::other;
    }
    return n == 1 ? PluralCategory::one : PluralCategory::other;
}

QString choosePlural(const QString &localeName, qint64 count, const QString &other, const QString &one,
                     const std::optional<QString> &zero)
{
    // An explicit zero text comes before the plural rules, which would otherwise give French the
    // singular for 0.
    if (count == 0 && zero)
        return *zero;
    if (count == 1)
        return one;
    switch (pluralCategory(localeName, count)) {
    case PluralCategory::zero:
        return zero.value_or(other);
    case PluralCategory::one:
        return one;
    // `many` ends here too, so a French count of 1,000,000 uses the `other` text.
    default:
        return other;
    }
}

QString canonicalLanguageCode(const QString &localeName)
{
    const QLocale locale(localeName);
    if (locale.language() == QLocale::C) {
        // Unknown to the platform: keep the subtag as written.
        return localeName.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    }
    return QLocale::languageToCode(locale.language());
}

const AppLocalizations &lookupAppLocalizations(const QString &localeName)
{
    const QString code = canonicalLanguageCode(localeName);
    if (code == QLatin1String("en"))
        return g_english;
    if (code == QLatin1String("fr"))
        return g_french;
    // Reached by a name such as "de"; callers that may hold other languages must first reduce them
    // to "fr" or "en".
    throw ArgumentError(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". "
                                       "Please report this fault.")
                            .arg(localeName));
}

QStringList systemUiLanguages()
{
    if (g_systemLanguagesOverride)
        return *g_systemLanguagesOverride;
    return QLocale::system().uiLanguages();
}

void setSystemUiLanguagesForTests(const std::optional<QStringList> &languages)
{
    g_systemLanguagesOverride = languages;
}

std::optional<QString> currentLanguageCode()
{
    return g_currentLanguageCode;
}

void setCurrentLanguageCode(const std::optional<QString> &code)
{
    g_currentLanguageCode = code;
}

QString deviceLanguageCode()
{
    const QStringList languages = systemUiLanguages();
    // Only the first entry counts: with "de-DE" before "fr-FR" the answer is "en", whereas
    // resolveAppLocale goes on down the list and gives "fr".
    if (!languages.isEmpty()) {
        const QString code = canonicalLanguageCode(languages.first());
        if (code == QLatin1String("fr") || code == QLatin1String("en"))
            return code;
    }
    return QStringLiteral("en");
}

QString activeLanguageCode()
{
    return g_currentLanguageCode.value_or(deviceLanguageCode());
}

const AppLocalizations &currentLocalizations()
{
    return lookupAppLocalizations(activeLanguageCode());
}

QString resolveAppLocale(const std::optional<QString> &chosen, const QStringList &systemLocales)
{
    // A chosen language ends the search even when it is neither French nor English: "de" gives
    // "en" without a look at the system list.
    if (chosen)
        return canonicalLanguageCode(*chosen) == QLatin1String("fr") ? QStringLiteral("fr") : QStringLiteral("en");
    for (const QString &locale : systemLocales) {
        const QString code = canonicalLanguageCode(locale);
        if (code == QLatin1String("fr") || code == QLatin1String("en"))
            return code;
    }
    return QStringLiteral("en");
}

QString tx(const QString &en, const QString &fr)
{
    return currentLocalizations().tx(en, fr);
}

void applyToolkitLanguage(const QString &code)
{
    const QLocale locale(code);
    // Done before the application check, so number and date formats follow the language even when
    // no application object exists yet.
    QLocale::setDefault(locale);
    static QTranslator *installed = nullptr;
    if (!QCoreApplication::instance())
        return;
    // The previous translator goes first, so at most one is installed by this function and a
    // switch from French leaves no French texts behind.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // English is the toolkit's own language: there is no catalogue to load for it.
    auto translator = std::make_unique<QTranslator>();
    // On a failed load the unique_ptr frees the translator and `installed` stays null, so the next
    // call has nothing to remove.
    if (translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installed = translator.release();
        QCoreApplication::installTranslator(installed);
    }
}

} // namespace telvora
