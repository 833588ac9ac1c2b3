/*
 * Checks how the language of texts is chosen, on screens written in QML and in code outside them.
 * Two rules run side by side: the screens use the chosen language or else the first French or
 * English system locale, while outside code without a set language looks at the first system
 * locale alone. The fixture replaces the system's language list and installs an App for QML; a
 * change in the language holder must then reach QML bindings, plural forms, the default QLocale
 * and Qt's own texts. The replaced list, the set language code and the installed App outlive a
 * single test, so they are reset after each fixture test.
 */
#include "base/errors.h"
#include "base/preferences.h"
#include "shell/app.h"
#include "shell/localization.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

namespace telvora {
namespace {

// Members are destroyed in reverse order: the engine goes before the App, and the holder before
// the preference store it was built on.
class SystemLocales : public ::testing::Test {
protected:
    void TearDown() override
    {
        // TearDown runs while the members still exist, so the App is uninstalled before it is
        // destroyed and no pointer to a dead one is left behind.
        App::install(nullptr);
        setSystemUiLanguagesForTests(std::nullopt);
        setCurrentLanguageCode(std::nullopt);
    }

    // An App over a language holder with nothing stored, installed for QML.
    void installApp()
    {
        app.setLanguageHolder(&language);
        App::install(&app);
    }

    // The caller owns the returned object and must drop it before the engine goes. A local in the
    // test body does so, since it ends before the fixture.
    std::unique_ptr<QObject> createQml(const QByteArray &body)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Telvora.Shell\n" + body, QUrl(QStringLiteral("qrc:/test/Screen.qml")));
        std::unique_ptr<QObject> object(component.create());
        // ASSERT_ macros need a void function, so a QML error is reported here with its text and a
        // null pointer is returned; callers stop on it with ASSERT_TRUE.
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }

    MemoryPreferenceStore preferences;
    LanguageHolder language{preferences};
    App app;
    QQmlEngine engine;
};

// expected holds the name of a form, because the test passes "zero", "one" and "other" as the
// texts to choose from.
struct PluralCase {
    const char *locale;
    qint64 count;
    bool withZero;
    const char *expected;
};

// A zero form, when given, wins at 0 in both languages. Without it, 0 takes the plural in English
// and the singular in French.
TEST(Plural, ChoosesTheFormByLanguage)
{
    const PluralCase cases[] = {
        {"en", 0, false, "other"}, {"en", 0, true, "zero"},  {"en", 1, false, "one"},
        {"en", 1, true, "one"},    {"en", 2, false, "other"}, {"en", 2, true, "other"},
        {"en", 1'000'000, false, "other"}, {"en", 1'000'000, true, "other"},
        {"fr", 0, false, "one"},   {"fr", 0, true, "zero"},  {"fr", 1, false, "one"},
        {"fr", 1, true, "one"},    {"fr", 2, false, "other"}, {"fr", 2, true, "other"},
        {"fr", 1'000'000, false, "other"}, {"fr", 1'000'000, true, "other"},
    };
    for (const PluralCase &c : cases) {
        const std::optional<QString> zero = c.withZero ? std::optional<QString>(QStringLiteral("zero")) : std::nullopt;
        EXPECT_EQ(choosePlural(QString::fromLatin1(c.locale), c.count, QStringLiteral("other"), QStringLiteral("one"), zero),
                  QString::fromLatin1(c.expected))
            << c.locale << " " << c.count << " zero form " << c.withZero;
    }
    // French puts a million in the category many, but choosePlural is given no such form, so the
    // table above expects "other" for it.
    EXPECT_EQ(pluralCategory(QStringLiteral("fr"), 1'000'000), PluralCategory::many);
}

TEST_F(SystemLocales, FirstSystemLocaleChoosesTheSetOutsideTheScreens)
{
    const std::pair<QStringList, const char *> cases[] = {
        {{QStringLiteral("fr-CA")}, "fr"},
        {{QStringLiteral("en-GB")}, "en"},
        {{QStringLiteral("de-DE")}, "en"},
        {{QStringLiteral("de-DE"), QStringLiteral("fr-FR")}, "en"},
        {{}, "en"},
    };
    // German before French still gives English: the second entry is not consulted here.
    for (const auto &[locales, expected] : cases) {
        setSystemUiLanguagesForTests(locales);
        EXPECT_EQ(currentLocalizations().localeName(), QLatin1String(expected)) << locales.join(',').toStdString();
        EXPECT_EQ(deviceLanguageCode(), QLatin1String(expected));
    }
    // The loop ends with an empty system list, which gives English, so French from here on comes
    // from the code just set.
    setCurrentLanguageCode(QStringLiteral("fr"));
    EXPECT_EQ(activeLanguageCode(), QLatin1String("fr"));
    EXPECT_EQ(tx("Unnamed", "Sans nom"), QStringLiteral("Sans nom"));
}

TEST(Lookup, OnlyEnglishAndFrench)
{
    // The region is dropped, and both hyphen and underscore are accepted as separator.
    EXPECT_EQ(lookupAppLocalizations(QStringLiteral("fr-CA")).localeName(), QLatin1String("fr"));
    EXPECT_EQ(lookupAppLocalizations(QStringLiteral("en_GB")).localeName(), QLatin1String("en"));
    EXPECT_EQ(canonicalLanguageCode(QStringLiteral("iw")), QLatin1String("he"));
    // Caught by hand rather than with EXPECT_THROW so that the message can be checked. The
    // comparison covers its beginning, which leaves the rest of the wording free.
    try {
        lookupAppLocalizations(QStringLiteral("de-DE"));
        FAIL() << "German has no text set";
    } catch (const ArgumentError &error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"de-DE\".")));
    }
}

TEST(ResolveAppLocale, ChosenElseFirstFrenchOrEnglishSystemLocale)
{
    // The list is walked in order: German is passed over, and with de, en, fr the English entry
    // wins because it comes before the French one. A chosen language ends the search before the
    // list matters.
    const std::tuple<std::optional<QString>, QStringList, const char *> cases[] = {
        {std::nullopt, {QStringLiteral("de-DE"), QStringLiteral("fr-FR")}, "fr"},
        {std::nullopt, {QStringLiteral("de-DE")}, "en"},
        {std::nullopt, {}, "en"},
        {std::nullopt, {QStringLiteral("de-DE"), QStringLiteral("en-US"), QStringLiteral("fr-FR")}, "en"},
        {QStringLiteral("fr"), {QStringLiteral("en-US")}, "fr"},
        {QStringLiteral("en"), {QStringLiteral("fr-FR")}, "en"},
    };
    for (const auto &[chosen, locales, expected] : cases)
        EXPECT_EQ(resolveAppLocale(chosen, locales), QLatin1String(expected)) << locales.join(',').toStdString();
}

// System German then French, language System: the screens speak French, code outside the
// screens (a download's default item name) speaks English.
TEST_F(SystemLocales, ScreensAndOutsideCodeDisagreeOnPurpose)
{
    setSystemUiLanguagesForTests(QStringList{QStringLiteral("de-DE"), QStringLiteral("fr-FR")});
    installApp();
    const std::unique_ptr<QObject> screen = createQml("QtObject { property string title: App.tx(\"Settings\", \"Paramètres\") }");
    ASSERT_TRUE(screen);

    EXPECT_EQ(screen->property("title").toString(), QStringLiteral("Paramètres"));
    EXPECT_EQ(app.localizations().localeName(), QLatin1String("fr"));
    // The free tx() stays English although the App speaks French, since German is first in the
    // list.
    EXPECT_EQ(tx("Unnamed", "Sans nom"), QStringLiteral("Unnamed"));
}

// QML texts follow the language without being rebuilt; plural forms follow the French rule.
TEST_F(SystemLocales, QmlTextsFollowTheLanguage)
{
    setSystemUiLanguagesForTests(QStringList{QStringLiteral("en-US")});
    installApp();
    // n starts at 0 because that count separates the languages: "channels" in English, "chaîne" in
    // French. The bindings call App.tx inside App.plural, so both the texts and the plural rule
    // have to be evaluated again on a language change.
    const std::unique_ptr<QObject> screen = createQml("QtObject {\n"
                      "  property int n: 0\n"
                      "  property string title: App.tx(\"Retry\", \"Réessayer\")\n"
                      "  property string count: App.plural(n, App.tx(\"channels\", \"chaînes\"),"
                      " App.tx(\"channel\", \"chaîne\"))\n"
                      "  property string none: App.plural(n, \"items\", \"item\", App.tx(\"none\", \"aucun\"))\n"
                      "}");
    ASSERT_TRUE(screen);

    EXPECT_EQ(screen->property("title").toString(), QStringLiteral("Retry"));
    EXPECT_EQ(screen->property("count").toString(), QStringLiteral("channels"));
    EXPECT_EQ(screen->property("none").toString(), QStringLiteral("none"));

    language.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(screen->property("title").toString(), QStringLiteral("Réessayer"));
    EXPECT_EQ(screen->property("count").toString(), QStringLiteral("chaîne"));
    EXPECT_EQ(screen->property("none").toString(), QStringLiteral("aucun"));
    // From 2 on French uses the plural too, and the binding on n picks it up.
    screen->setProperty("n", 2);
    EXPECT_EQ(screen->property("count").toString(), QStringLiteral("chaînes"));

    // Clearing the choice goes back to the system language, here en-US.
    language.setLanguage(std::nullopt);
    EXPECT_EQ(screen->property("title").toString(), QStringLiteral("Retry"));
}

TEST_F(SystemLocales, TheToolkitFollowsTheScreensLanguage)
{
    setSystemUiLanguagesForTests(QStringList{QStringLiteral("en-US")});
    installApp();
    EXPECT_EQ(QLocale().language(), QLocale::English);
    language.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(QLocale().language(), QLocale::French);
    // French groups thousands with a narrow no-break space, U+202F. The escape takes exactly four
    // hex digits, so the 234 after it remains text.
    EXPECT_EQ(QLocale().toString(1234.5), QStringLiteral("1\u202f234,5"));
    // The standard controls' own texts, where Qt's French catalogue is installed.
    const QString catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_fr.qm");
    if (QFile::exists(catalogue))
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    language.setLanguage(QStringLiteral("en"));
    EXPECT_EQ(QLocale().language(), QLocale::English);
    // Needs no catalogue check: without a translation, translate() returns the source text. Where
    // the French catalogue was loaded, this shows that it no longer applies.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

} // namespace
} // namespace telvora
