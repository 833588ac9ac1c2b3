/*
 * Checks how language, theme mode and density travel between the preference store and the holders
 * that publish them. Reading turns a stored string into a valid choice or a default; choosing
 * publishes the new state first and writes it to the store second. A store with a hook on its
 * writes makes that order visible. The language is also mirrored in a process-wide code, which
 * tests have to leave empty. The last test covers the zoom factor that a density gives on a
 * television.
 */
#include "base/preferences.h"
#include "shell/display_settings.h"
#include "shell/localization.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace telvora {
namespace {

using Stored = std::optional<QString>;

// An absent value leaves the key out entirely, so a missing preference and an invalid one are
// tested as different cases.
MemoryPreferenceStore storeWith(const QString &key, const Stored &value)
{
    MemoryPreferenceStore store;
    if (value)
        store.setString(key, *value);
    return store;
}

TEST(StoredChoices, LanguageIsExactlyFrOrEn)
{
    // The match is exact: another case or an added region is not reduced to "fr" but gives no
    // choice at all.
    const std::pair<Stored, Stored> cases[] = {
        {QStringLiteral("fr"), QStringLiteral("fr")}, {QStringLiteral("en"), QStringLiteral("en")},
        {QStringLiteral("FR"), std::nullopt},        {QStringLiteral("fr-FR"), std::nullopt},
        {QStringLiteral("de"), std::nullopt},        {QStringLiteral(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[stored, expected] : cases) {
        MemoryPreferenceStore store = storeWith(QStringLiteral("language_code"), stored);
        EXPECT_EQ(readStoredLanguage(store), expected) << stored.value_or(QStringLiteral("<absent>")).toStdString();
        // Constructing the holder is enough to publish the code process-wide. The "FR" row follows
        // "en", so it also shows that an invalid value clears the code set before it.
        LanguageHolder holder(store);
        EXPECT_EQ(holder.state().code, expected);
        EXPECT_EQ(currentLanguageCode(), expected);
    }
    // The code outlives the holders, so it is cleared here to keep it out of later tests.
    setCurrentLanguageCode(std::nullopt);
}

TEST(StoredChoices, ThemeModeDefaultsToDark)
{
    // Unknown names and names in another case fall back to dark, not to the system's mode.
    const std::pair<Stored, ThemeMode> cases[] = {
        {std::nullopt, ThemeMode::dark},           {QStringLiteral("dark"), ThemeMode::dark},
        {QStringLiteral("light"), ThemeMode::light}, {QStringLiteral("system"), ThemeMode::system},
        {QStringLiteral("Light"), ThemeMode::dark},  {QStringLiteral("blue"), ThemeMode::dark},
    };
    for (const auto &[stored, expected] : cases) {
        const MemoryPreferenceStore store = storeWith(QStringLiteral("theme_mode"), stored);
        EXPECT_EQ(readStoredThemeMode(store), expected) << stored.value_or(QStringLiteral("<absent>")).toStdString();
    }
}

TEST(StoredChoices, DensityDefaultsToCompact)
{
    const std::pair<Stored, UiDensity> cases[] = {
        {std::nullopt, UiDensity::compact},            {QStringLiteral("compact"), UiDensity::compact},
        {QStringLiteral("normal"), UiDensity::normal},  {QStringLiteral("large"), UiDensity::large},
        {QStringLiteral("LARGE"), UiDensity::compact},  {QStringLiteral("huge"), UiDensity::compact},
    };
    for (const auto &[stored, expected] : cases) {
        const MemoryPreferenceStore store = storeWith(QStringLiteral("ui_density"), stored);
        EXPECT_EQ(readStoredUiDensity(store), expected) << stored.value_or(QStringLiteral("<absent>")).toStdString();
    }
}

// A store that records, at each write, what the holders had already published.
class WatchingStore final : public PreferenceStore {
public:
    // Runs in the middle of a write, before the setter that caused it has returned; when empty, it
    // is skipped.
    std::function<void()> onPersist;

protected:
    // Saves nothing itself: the values the tests read back are those kept by the base class.
    bool persist(const QMap<QString, PreferenceValue> &) override
    {
        if (onPersist)
            onPersist();
        return true;
    }
};

TEST(SetChoices, LanguagePublishesFirstAndSystemRemovesTheKey)
{
    WatchingStore store;
    LanguageHolder holder(store);
    QSignalSpy changed(&holder, &HolderBase::changed);
    // Stays empty if no write happens, so the check below proves both that a write took place and
    // that the state was already new by then.
    std::optional<QString> publishedAtWrite;
    store.onPersist = [&] { publishedAtWrite = holder.state().code; };

    holder.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(store.getString(QStringLiteral("language_code")), QStringLiteral("fr"));
    EXPECT_EQ(publishedAtWrite, QStringLiteral("fr"));
    EXPECT_EQ(currentLanguageCode(), QStringLiteral("fr"));
    EXPECT_EQ(changed.count(), 1);

    holder.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(changed.count(), 1) << "same choice, no notification";

    // A null string means following the system: the key is removed instead of being stored with an
    // empty value, and listeners are told once more.
    holder.choose(QString());
    EXPECT_FALSE(store.containsKey(QStringLiteral("language_code")));
    EXPECT_EQ(holder.state().code, std::nullopt);
    EXPECT_EQ(currentLanguageCode(), std::nullopt);
    EXPECT_EQ(changed.count(), 2);
}

TEST(SetChoices, ThemeModeAndDensityPublishFirstThenStoreTheirNames)
{
    WatchingStore store;
    ThemeModeHolder theme(store);
    UiDensityNotifier density(store);
    QSignalSpy densityChanged(&density, &HolderBase::changed);
    QStringList seen;
    // Notes both names at each write. "system/compact" shows the theme already new when it is
    // stored, with the density still at its default.
    store.onPersist = [&] { seen << theme.modeName() + QLatin1Char('/') + density.densityName(); };

    theme.choose(QStringLiteral("system"));
    density.setUiDensity(UiDensity::large);
    density.setUiDensity(UiDensity::large);
    // An unknown name is ignored: the theme stays at system and no third write is noted.
    theme.choose(QStringLiteral("nonsense"));

    // The repeated density is no change, so neither a notification nor a write.
    EXPECT_EQ(seen.join(QLatin1Char(' ')).toStdString(), "system/compact system/large");
    EXPECT_EQ(store.getString(QStringLiteral("theme_mode")), QStringLiteral("system"));
    EXPECT_EQ(store.getString(QStringLiteral("ui_density")), QStringLiteral("large"));
    EXPECT_EQ(densityChanged.count(), 1);
}

TEST(DensityScale, OnlyTelevisionsZoom)
{
    const DeviceFlags tv{.isTvDevice = true};
    const DeviceFlags desktop{};
    struct Case {
        double width, height;
        UiDensity density;
        DeviceFlags flags;
        double expected;
    };
    // The television rows fit the longer side divided by 1600, times 1 for compact, 1.2 for normal
    // and 1.4 for large, held between 0.5 and 1.25. So 1280 large gives 0.8 * 1.4 = 1.12, 1920
    // large would be 1.68 and is cut to 1.25, and 400 compact is raised from 0.25 to 0.5. An
    // upright screen scales like a wide one, and a zero side gives 1. Other devices stay at 1
    // whatever the density.
    const Case cases[] = {
        {1920, 1080, UiDensity::compact, tv, 1.2},  {1920, 1080, UiDensity::normal, tv, 1.25},
        {1920, 1080, UiDensity::large, tv, 1.25},   {1280, 720, UiDensity::compact, tv, 0.8},
        {1280, 720, UiDensity::normal, tv, 0.96},   {1280, 720, UiDensity::large, tv, 1.12},
        {1600, 900, UiDensity::compact, tv, 1.0},   {1080, 1920, UiDensity::compact, tv, 1.2},
        {400, 300, UiDensity::compact, tv, 0.5},    {0, 1080, UiDensity::large, tv, 1.0},
        {1920, 1080, UiDensity::large, desktop, 1.0}, {1280, 720, UiDensity::compact, desktop, 1.0},
    };
    for (const Case &c : cases) {
        const double scale = densityScale(QSizeF(c.width, c.height), c.density, c.flags);
        EXPECT_NEAR(scale, c.expected, 1e-9) << c.width << "x" << c.height << " " << uiDensityName(c.density).toStdString();
    }
    // Compared without tolerance, unlike the table: a result off by a rounding error would pass
    // there but no longer count as unscaled.
    EXPECT_EQ(densityScale(QSizeF(1600, 900), UiDensity::compact, tv), 1.0) << "exactly 1: child shown unchanged";
}

} // namespace
} // namespace telvora
