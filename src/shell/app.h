#pragma once
// The App singleton: the one way QML reaches the holders and the shared services.
//
//   App app;                      // the entry or a test creates it ...
//   app.setLanguageHolder(&language);
//   App::install(&app);           // ... and installs it before loading QML
//
//   import Telvora.Shell
//   Text { text: App.tx("Retry", "Réessayer"); color: App.theme.onSurface }
//
// App.tx and App.plural read App.language, so every binding that uses them re-runs when the
// screen language changes. The holders of the subsystems above the shell reach their screens as
// typed page properties (see AppRouteTable::setScreen), not through this singleton.

#include "shell/display_settings.h"
#include "shell/localization.h"
#include "shell/navigation/navigator.h"
#include "shell/theme.h"
#include "shell/ui/notice_center.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>
#include <QVariant>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace telvora {

class App : public QObject {
    Q_OBJECT
    Q_PROPERTY(telvora::LanguageHolder *languageHolder READ languageHolder NOTIFY holdersChanged)
    Q_PROPERTY(telvora::ThemeModeHolder *themeModeHolder READ themeModeHolder NOTIFY holdersChanged)
    Q_PROPERTY(telvora::UiDensityNotifier *density READ density NOTIFY holdersChanged)
    // "en" or "fr": the language of the screens.
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QJSValue tx READ txFunction CONSTANT)
    Q_PROPERTY(QJSValue plural READ pluralFunction CONSTANT)
    Q_PROPERTY(telvora::Theme *theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(bool isTvDevice READ isTvDevice CONSTANT)
    // The width of the media the screens are shown on, in logical pixels: the frame's width once
    // the density zoom is taken out (set by the frame; 0 until then). Size classes read it.
    Q_PROPERTY(double mediaWidth READ mediaWidth WRITE setMediaWidth NOTIFY mediaWidthChanged)
    // The media is of the compact size class (known only once the frame has set its width).
    Q_PROPERTY(bool compactScreen READ compactScreen NOTIFY mediaWidthChanged)
    // The desktop asks for reduced motion: animations that loop stand still.
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(telvora::Navigator *navigator READ navigator NOTIFY holdersChanged)
    Q_PROPERTY(telvora::NoticeCenter *notices READ notices CONSTANT)

public:
    explicit App(QObject *parent = nullptr);
    ~App() override;

    // The installed instance (nullptr before install).
    static App *instance();
    static void install(App *app);

    // Holders are not owned; the root state creates and closes them.
    void setLanguageHolder(LanguageHolder *holder);
    void setThemeModeHolder(ThemeModeHolder *holder);
    void setDensity(UiDensityNotifier *notifier);
    void setSystemAppearance(SystemAppearance *scheme);
    void setNavigator(Navigator *navigator);

    LanguageHolder *languageHolder() const { return m_language; }
    ThemeModeHolder *themeModeHolder() const { return m_themeMode; }
    UiDensityNotifier *density() const { return m_density; }
    Navigator *navigator() const { return m_navigator; }
    NoticeCenter *notices() const;

    QString language() const { return m_screenLanguage; }
    // appLocalizationsOf: the set of the screens.
    const AppLocalizations &localizations() const { return lookupAppLocalizations(m_screenLanguage); }
    // The theme on screen: during a change, for 200 ms, a blend of the old and new colours.
    Theme *theme() const { return m_theme; }
    bool isTvDevice() const { return deviceFlags().isTvDevice; }
    double mediaWidth() const { return m_mediaWidth; }
    bool compactScreen() const;
    void setMediaWidth(double width)
    {
        if (width == m_mediaWidth)
            return;
        m_mediaWidth = width;
        emit mediaWidthChanged();
    }
    bool reduceMotion() const { return m_systemScheme && m_systemScheme->prefersReducedMotion(); }
    // A focused button's key handler: OK on a remote, Enter and keypad Enter press it as Space
    // does (once per press, and only when it is enabled). True when the key was taken.
    Q_INVOKABLE bool pressOnOk(QObject *button, QObject *keyEvent) const;

    // Recomputes the screen language (after the system locales changed).
    void refreshLanguage();

    Q_INVOKABLE QString choosePluralText(const QString &localeName, double count, const QString &other,
                                         const QString &one, const QVariant &zero) const;
    Q_INVOKABLE double densityScaleFor(double width, double height, const QString &density) const;

signals:
    void holdersChanged();
    void languageChanged();
    void themeChanged();
    void reduceMotionChanged();
    void mediaWidthChanged();

private:
    Theme *chosenTheme() const;
    // A change the user or the desktop made animates; setting the holders up does not.
    void updateTheme(bool animated);
    void stepThemeChange();
    QJSValue txFunction();
    QJSValue pluralFunction();
    QJSValue scriptFunction(QJSValue &cache, const QString &source);

    QPointer<LanguageHolder> m_language;
    QPointer<ThemeModeHolder> m_themeMode;
    QPointer<UiDensityNotifier> m_density;
    QPointer<SystemAppearance> m_systemScheme;
    QPointer<Navigator> m_navigator;
    QString m_screenLanguage;
    Theme *m_theme = nullptr;
    double m_mediaWidth = 0;
    // The theme change under way: its target, the colours it starts from, when it started.
    Theme *m_targetTheme = nullptr;
    ThemeColors m_changeFrom;
    qint64 m_changeStartMicros = 0;
    std::unique_ptr<Theme> m_blend;
    ScheduledTask m_themeStep;
    QJSValue m_tx;
    QJSValue m_plural;
    QPointer<QJSEngine> m_scriptEngine;
};

// What QML sees as the singleton App: the installed instance (never one the engine makes, and
// never owned by an engine).
struct AppSingleton {
    Q_GADGET
    QML_FOREIGN(telvora::App)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

public:
    static App *create(QQmlEngine *, QJSEngine *);
};

} // namespace telvora
