/*
 * Holds what the QML side shares: the navigator, the current theme, the screen language, and
 * helpers for keys, texts and density. Holders are plugged in through setters, which drop the old
 * connections, listen to the new holder and recompute. A change of theme keeps a target and a
 * displayed theme apart: the displayed one is a blend moved on by a scheduled step until it
 * becomes the target. The language is resolved from the stored choice and the system's languages,
 * and is announced when the result differs.
 */
#include "shell/app.h"

#include "base/clock.h"
#include "shell/focus/tv_focusable.h"
#include "shell/navigation/navigator.h"
#include "shell/ui/notice_center.h"
#include "shell/ui/grid_layouts.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

namespace telvora {

namespace {

App *g_instance = nullptr;

constexpr qint64 kThemeChangeMicros = 200'000;

} // namespace

App::App(QObject *parent) : QObject(parent)
{
    // The toolkit's language is not touched here, because this object is not the installed
    // instance yet; install() applies it.
    refreshLanguage();
    m_theme = m_targetTheme = chosenTheme();
}

App::~App()
{
    m_themeStep.cancel();
    if (g_instance == this)
        g_instance = nullptr;
}

App *App::instance()
{
    return g_instance;
}

void App::install(App *app)
{
    g_instance = app;
    if (app)
        applyToolkitLanguage(app->m_screenLanguage);
}

App *AppSingleton::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would take ownership of the singleton and delete it when the
    // engine goes.
    if (g_instance)
        QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

void App::setNavigator(Navigator *navigator)
{
    m_navigator = navigator;
    telvora::notices().follow(navigator);
    emit holdersChanged();
}

NoticeCenter *App::notices() const
{
    return &telvora::notices();
}

void App::setLanguageHolder(LanguageHolder *holder)
{
    if (m_language)
        disconnect(m_language, nullptr, this, nullptr);
    m_language = holder;
    if (holder)
        connect(holder, &HolderBase::changed, this, &App::refreshLanguage);
    emit holdersChanged();
    refreshLanguage();
}

void App::setThemeModeHolder(ThemeModeHolder *holder)
{
    if (m_themeMode)
        disconnect(m_themeMode, nullptr, this, nullptr);
    m_themeMode = holder;
    if (holder)
        connect(holder, &HolderBase::changed, this, [this] { updateTheme(true); });
    emit holdersChanged();
    updateTheme(false);
}

void App::setDensity(UiDensityNotifier *notifier)
{
    m_density = notifier;
    emit holdersChanged();
}

void App::setSystemAppearance(SystemAppearance *scheme)
{
    if (m_systemScheme)
        disconnect(m_systemScheme, nullptr, this, nullptr);
    m_systemScheme = scheme;
    if (scheme) {
        connect(scheme, &SystemAppearance::changed, this, [this] { updateTheme(true); });
        connect(scheme, &SystemAppearance::motionChanged, this, &App::reduceMotionChanged);
    }
    updateTheme(false);
    emit reduceMotionChanged();
}

void App::updateTheme(bool animated)
{
    Theme *next = chosenTheme();
    // Compared with the target, not with m_theme, which is the blend during a change: a repeated
    // request for the same target lets the running change go on.
    if (next == m_targetTheme)
        return;
    if (!animated) {
        // Set up at start: the first frame already has the chosen colours.
        m_themeStep.cancel();
        m_theme = m_targetTheme = next;
        emit themeChanged();
        return;
    }
    // From the colours on screen, also when a change is still under way.
    m_changeFrom = m_theme->colors();
    m_targetTheme = next;
    m_changeStartMicros = appClock().nowMicros();
    // Replacing the blend leaves m_theme pointing at the old one if a change was under way, so the
    // step below must follow at once: it sets m_theme again before themeChanged goes out.
    if (!m_blend || m_blend->name() != next->name())
        m_blend = std::make_unique<Theme>(next->name(), m_changeFrom, next->tvDevice());
    stepThemeChange();
}

void App::stepThemeChange()
{
    // A change that starts during another one calls this directly; cancelling first keeps a single
    // chain of steps.
    m_themeStep.cancel();
    // The share of the 200 ms that has passed: 50 ms gives 0.25, and from 200 ms on the target
    // itself is shown. A clock that went back gives a negative share, raised to 0 below.
    const double t = double(appClock().nowMicros() - m_changeStartMicros) / double(kThemeChangeMicros);
    if (t >= 1.0) {
        m_theme = m_targetTheme;
    } else {
        m_blend->setColors(blendColors(m_changeFrom, m_targetTheme->colors(), std::max(t, 0.0)));
        m_theme = m_blend.get();
        // About one step per frame.
        m_themeStep = appScheduler().schedule(std::chrono::milliseconds(16), [this] { stepThemeChange(); });
    }
    emit themeChanged();
}

bool App::pressOnOk(QObject *button, QObject *keyEvent) const
{
    if (!button || !keyEvent || !isSelectKey(keyEvent->property("key").toInt()))
        return false;
    // The key is consumed even when the button is disabled or the key repeats while held; those
    // cases just send no click.
    keyEvent->setProperty("accepted", true);
    if (!keyEvent->property("isAutoRepeat").toBool() && button->property("enabled").toBool())
        QMetaObject::invokeMethod(button, "clicked");
    return true;
}

bool App::compactScreen() const
{
    // A width of 0 or less counts as unknown, and so as not compact.
    return m_mediaWidth > 0 && screenSizeOf(m_mediaWidth) == ScreenSize::compact;
}

Theme *App::chosenTheme() const
{
    const ThemeMode mode = m_themeMode ? m_themeMode->mode() : ThemeMode::dark;
    bool dark = mode == ThemeMode::dark;
    if (mode == ThemeMode::system) {
        // Without a system appearance object the window colour decides: lightness 127 is dark, 128
        // is light.
        dark = m_systemScheme ? m_systemScheme->prefersDark()
                              : QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    }
    return dark ? darkTheme() : lightTheme();
}

void App::refreshLanguage()
{
    const std::optional<QString> chosen = m_language ? m_language->state().code : std::nullopt;
    const QString next = resolveAppLocale(chosen, systemUiLanguages());
    if (next != m_screenLanguage) {
        m_screenLanguage = next;
        if (g_instance == this)
            applyToolkitLanguage(next);
        emit languageChanged();
    }
}

QString App::choosePluralText(const QString &localeName, double count, const QString &other, const QString &one,
                              const QVariant &zero) const
{
    std::optional<QString> zeroForm;
    // A null or undefined zero stays "no zero form", which differs from an empty text given on
    // purpose.
    if (zero.isValid() && !zero.isNull())
        zeroForm = zero.toString();
    return choosePlural(localeName, qint64(count), other, one, zeroForm);
}

double App::densityScaleFor(double width, double height, const QString &density) const
{
    return densityScale(QSizeF(width, height), uiDensityFromName(density).value_or(UiDensity::compact));
}

QJSValue App::scriptFunction(QJSValue &cache, const QString &source)
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return {};
    // Script values belong to the engine that made them, so a new engine drops both cached
    // functions, not just the one asked for.
    if (engine != m_scriptEngine) {
        m_scriptEngine = engine;
        m_tx = QJSValue();
        m_plural = QJSValue();
    }
    // The source is a factory: calling it with this object returns the inner function, which is
    // cached and handed out again on later reads.
    if (!cache.isCallable())
        cache = engine->evaluate(source).call({engine->newQObject(this)});
    return cache;
}

QJSValue App::txFunction()
{
    // Reading app.language inside the call is what makes a binding follow the language.
    return scriptFunction(m_tx, QStringLiteral("(function (app) { return function (en, fr) {"
                                              " return app.language === 'fr' ? fr : en; }; })"));
}

QJSValue App::pluralFunction()
{
    // The language is read inside the inner function, so plural texts follow it as well. A missing
    // fourth argument is turned into null for choosePluralText.
    return scriptFunction(m_plural, QStringLiteral("(function (app) { return function (count, other, one, zero) {"
                                                  " return app.choosePluralText(app.language, count, other, one,"
                                                  " zero === undefined ? null : zero); }; })"));
}

} // namespace telvora
