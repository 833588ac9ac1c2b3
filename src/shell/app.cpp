#include "shell/app.h"

#include "shell/navigation/navigator.h"
#include "shell/ui/display_elements.h"
#include "shell/ui/notices.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

namespace telvora {

namespace {

App *g_instance = nullptr;

} // namespace

App::App(QObject *parent) : QObject(parent)
{
    refreshLanguage();
    m_theme = theme();
}

App::~App()
{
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
}

App *AppSingleton::create(QQmlEngine *, QJSEngine *)
{
    if (g_instance)
        QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

void App::setNavigator(Navigator *navigator)
{
    m_navigator = navigator;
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
        connect(holder, &HolderBase::changed, this, &App::updateTheme);
    emit holdersChanged();
    updateTheme();
}

void App::setDensity(UiDensityNotifier *notifier)
{
    m_density = notifier;
    emit holdersChanged();
}

void App::setSystemColorScheme(SystemColorScheme *scheme)
{
    if (m_systemScheme)
        disconnect(m_systemScheme, nullptr, this, nullptr);
    m_systemScheme = scheme;
    if (scheme)
        connect(scheme, &SystemColorScheme::changed, this, &App::updateTheme);
    updateTheme();
}

void App::updateTheme()
{
    Theme *next = theme();
    if (next != m_theme) {
        m_theme = next;
        emit themeChanged();
    }
}

Theme *App::theme() const
{
    const ThemeMode mode = m_themeMode ? m_themeMode->mode() : ThemeMode::dark;
    bool dark = mode == ThemeMode::dark;
    if (mode == ThemeMode::system) {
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
        emit languageChanged();
    }
}

QString App::choosePluralText(const QString &localeName, double count, const QString &other, const QString &one,
                              const QVariant &zero) const
{
    std::optional<QString> zeroForm;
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
    if (engine != m_scriptEngine) {
        m_scriptEngine = engine;
        m_tx = QJSValue();
        m_plural = QJSValue();
    }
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
    return scriptFunction(m_plural, QStringLiteral("(function (app) { return function (count, other, one, zero) {"
                                                  " return app.choosePluralText(app.language, count, other, one,"
                                                  " zero === undefined ? null : zero); }; })"));
}

} // namespace telvora
