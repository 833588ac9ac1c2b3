/*
 * Builds the two palettes and the fonts, and follows the desktop's appearance settings over D-Bus.
 * A TextRole gets its font from Theme::font, which picks a face by weight from the family that
 * loadAppFonts registers. SystemAppearance subscribes to the portal's change signal and asks for
 * the current values; replies and signals both go through apply, which stores what it understands
 * and signals when the stored value changes. lightTheme and darkTheme each hand out one shared
 * object.
 */
#include "shell/theme.h"

#include "base/platform_services.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace telvora {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kReducedMotion = QStringLiteral("reduced-motion");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");

// Both palettes must set each field of ThemeColors, since a QColor left out stays invalid.
ThemeColors darkColors()
{
    ThemeColors c;
    c.background = QColor(0x12, 0x0e, 0x0c);
    c.surface = QColor(0x17, 0x12, 0x10);
    c.raisedSurface = QColor(0x24, 0x1d, 0x1a);
    c.onSurface = QColor(0xf6, 0xf0, 0xeb);
    c.mutedText = QColor(0xb0, 0xa3, 0x9b);
    c.outline = QColor(0x40, 0x35, 0x30);
    c.accent = QColor(0xff, 0x5b, 0x3a);
    c.onAccent = QColor(0x1c, 0x0b, 0x06);
    c.textButtonAccent = QColor(0xff, 0x97, 0x83);
    c.error = QColor(0xff, 0x6f, 0x6a);
    c.inverseSurface = QColor(0xf1, 0xea, 0xe4);
    c.onInverseSurface = QColor(0x1e, 0x18, 0x15);
    return c;
}

ThemeColors lightColors()
{
    ThemeColors c;
    c.background = QColor(0xf5, 0xf1, 0xee);
    c.surface = QColor(0xff, 0xff, 0xff);
    c.raisedSurface = QColor(0xef, 0xea, 0xe6);
    c.onSurface = QColor(0x1b, 0x16, 0x13);
    c.mutedText = QColor(0x6d, 0x61, 0x5a);
    c.outline = QColor(0xd6, 0xcd, 0xc7);
    c.accent = QColor(0xc8, 0x32, 0x0e);
    c.onAccent = QColor(0xff, 0xff, 0xff);
    c.textButtonAccent = QColor(0xae, 0x18, 0x00);
    c.error = QColor(0xb3, 0x26, 0x1e);
    c.inverseSurface = QColor(0x2b, 0x24, 0x20);
    c.onInverseSurface = QColor(0xf6, 0xf0, 0xeb);
    return c;
}

} // namespace

TextRole::TextRole(int size, int weight, double lineHeight, std::optional<double> letterSpacing, QObject *parent)
    : QObject(parent), m_size(size), m_weight(weight), m_lineHeight(lineHeight), m_letterSpacing(letterSpacing)
{
}

QFont TextRole::font() const
{
    return withWeight(m_weight);
}

QFont TextRole::withWeight(int weight) const
{
    // A binding may ask before its weight is set (0): the role's own weight then.
    QFont font = Theme::font(m_size, weight > 0 ? weight : m_weight);
    // A role without spacing keeps the font's default. AbsoluteSpacing counts in pixels, so -0.03
    // tightens by 0.03 px and not by a share of the size.
    if (m_letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *m_letterSpacing);
    return font;
}

// The roles are children of the theme and are deleted with it. Line height multiplies the size:
// bodyLarge gives 15 * 1.55 = 23.25 px.
Theme::Theme(QString name, const ThemeColors &colors, bool tvDevice, QObject *parent)
    : QObject(parent),
      m_name(std::move(name)),
      m_colors(colors),
      m_tvDevice(tvDevice),
      m_displaySmall(new TextRole(44, 800, 1.05, -0.03, this)),
      m_headlineMedium(new TextRole(32, 800, 1.12, -0.015, this)),
      m_headlineSmall(new TextRole(25, 800, 1.15, -0.015, this)),
      m_titleLarge(new TextRole(20, 800, 1.2, -0.01, this)),
      m_titleMedium(new TextRole(17, 600, 1.3, std::nullopt, this)),
      m_bodyLarge(new TextRole(15, 400, 1.55, std::nullopt, this)),
      m_bodyMedium(new TextRole(13, 400, 1.45, std::nullopt, this)),
      m_labelLarge(new TextRole(14, 800, 1.2, std::nullopt, this)),
      m_labelSmall(new TextRole(11, 600, 1.4, 0.1, this))
{
}

// Weights between the three faces go to a near one: 549 gives the regular face, 550 to 699
// SemiBold, and 700 or more ExtraBold.
QString Theme::archivoFace(int weight)
{
    if (weight >= 700)
        return QStringLiteral("Archivo ExtraBold");
    if (weight >= 550)
        return QStringLiteral("Archivo SemiBold");
    return QStringLiteral("Archivo");
}

QFont Theme::font(int pixelSize, int weight)
{
    // Bindings may ask before their size and weight are set (0): the regular face at 1 px then.
    weight = weight > 0 ? std::min(weight, 1000) : 400;
    QFont font(archivoFace(weight));
    font.setPixelSize(std::max(pixelSize, 1));
    // QFont accepts weights from 1 to 1000, hence the limits above: 1200 becomes 1000, and 0
    // becomes 400.
    font.setWeight(QFont::Weight(weight));
    return font;
}

ThemeColors blendColors(const ThemeColors &from, const ThemeColors &to, double t)
{
    // Converts to RGB first, so both colours are mixed in the same model, and blends alpha too.
    // Halfway from a red of 18 to one of 245 gives about 131.5 of 255. Nothing clamps t, so the
    // caller must keep it within 0 to 1.
    const auto mix = [t](const QColor &a, const QColor &b) {
        const auto channel = [t](float x, float y) { return x + (y - x) * float(t); };
        const QColor fa = a.toRgb(), fb = b.toRgb();
        return QColor::fromRgbF(channel(fa.redF(), fb.redF()), channel(fa.greenF(), fb.greenF()),
                                channel(fa.blueF(), fb.blueF()), channel(fa.alphaF(), fb.alphaF()));
    };
    // A colour added to ThemeColors must be listed here too, or blended palettes will hold an
    // invalid colour for it.
    static constexpr QColor ThemeColors::*kColors[] = {
        &ThemeColors::background, &ThemeColors::surface,   &ThemeColors::raisedSurface,
        &ThemeColors::onSurface,  &ThemeColors::mutedText, &ThemeColors::outline,
        &ThemeColors::accent,     &ThemeColors::onAccent,  &ThemeColors::textButtonAccent,
        &ThemeColors::error,      &ThemeColors::inverseSurface, &ThemeColors::onInverseSurface};
    ThemeColors c;
    for (QColor ThemeColors::*color : kColors)
        c.*color = mix(from.*color, to.*color);
    return c;
}

Theme *lightTheme()
{
    // The initialiser runs once, so a television flag set after the first call would not reach
    // this theme's pageTransitions or inkSplash.
    static Theme *const theme = new Theme(QStringLiteral("light"), lightColors(), deviceFlags().isTvDevice);
    return theme;
}

Theme *darkTheme()
{
    static Theme *const theme = new Theme(QStringLiteral("dark"), darkColors(), deviceFlags().isTvDevice);
    return theme;
}

SystemAppearance::SystemAppearance(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus both preferences stay unset: prefersDark then uses the palette, and
    // reduced motion reads as false.
    if (!bus.isConnected())
        return;
    // Subscribed before the reads, so a change made while they are under way is not missed. The
    // slot is matched by its text signature, which must follow any change to onSettingChanged.
    bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(kAppearance, kColorScheme);
    read(kAppearance, kReducedMotion);
    read(kGnomeInterface, kEnableAnimations);
}

void SystemAppearance::read(const QString &group, const QString &key)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
                                                          QStringLiteral("Read"));
    message << group << key;
    // Asynchronous: start-up never waits for a portal that is slow or absent.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher *w) {
        // Deleted later because the watcher is still emitting its signal here.
        w->deleteLater();
        const QDBusPendingReply<QVariant> reply = *w;
        // An error, such as an absent portal or an unknown key, leaves the stored preference as it
        // was.
        if (!reply.isError())
            apply(group, key, reply.value());
    });
}

bool SystemAppearance::prefersDark() const
{
    if (m_portalDark)
        return *m_portalDark;
    // Lightness runs from 0 to 255 and the lower half counts as dark: a window colour of (18, 14,
    // 12) has a lightness of about 15, so it gives true.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void SystemAppearance::setPortalPreferenceForTests(std::optional<bool> dark)
{
    m_portalDark = dark;
    emit changed();
}

void SystemAppearance::setReducedMotionForTests(std::optional<bool> reduced)
{
    // Passing no value also clears the known mark, so GNOME's switch can count again.
    m_portalMotionKnown = reduced.has_value();
    setReducedMotion(reduced);
}

void SystemAppearance::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    apply(group, key, value.variant());
}

void SystemAppearance::apply(const QString &group, const QString &key, const QVariant &value)
{
    // Older portals wrap the value twice.
    QVariant inner = value;
    while (inner.canConvert<QDBusVariant>())
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    if (group == kAppearance && key == kColorScheme) {
        bool ok = false;
        const uint scheme = inner.toUInt(&ok);
        std::optional<bool> dark;
        // The portal sends 1 for dark and 2 for light. Another number, or a value that is not a
        // number, leaves the optional empty, which hands the choice back to the palette.
        if (ok && scheme == 1)
            dark = true;
        else if (ok && scheme == 2)
            dark = false;
        if (dark != m_portalDark) {
            m_portalDark = dark;
            emit changed();
        }
    } else if (group == kAppearance && key == kReducedMotion) {
        bool ok = false;
        const uint motion = inner.toUInt(&ok);
        // An unreadable value must not mark the portal's key as known, as that would shut out
        // GNOME's switch.
        if (!ok)
            return;
        // The order of the replies does not matter: a GNOME answer that came earlier is
        // overwritten here, and one that comes later is ignored.
        m_portalMotionKnown = true;
        setReducedMotion(motion == 1);
    } else if (group == kGnomeInterface && key == kEnableAnimations && !m_portalMotionKnown) {
        // The switch says whether animations are on, so it is inverted: false means reduced
        // motion. Other types are ignored.
        if (inner.typeId() == QMetaType::Bool)
            setReducedMotion(!inner.toBool());
    }
}

void SystemAppearance::setReducedMotion(std::optional<bool> reduced)
{
    // Compares the optionals, so going from unset to false still emits motionChanged, though
    // prefersReducedMotion returns false both times.
    if (reduced == m_reducedMotion)
        return;
    m_reducedMotion = reduced;
    emit motionChanged();
}

bool loadAppFonts()
{
    // The files are tried once per run and later calls repeat that first answer, even a failure.
    static bool loaded = false;
    static bool all = true;
    if (loaded)
        return all;
    loaded = true;
    for (const char *weight : {"400", "600", "800"}) {
        const QString path = QStringLiteral(":/telvora/fonts/archivo-latin-%1-normal.woff").arg(QLatin1String(weight));
        // A negative id means the file was not added; the loop goes on so the other weights still
        // load.
        if (QFontDatabase::addApplicationFont(path) < 0)
            all = false;
    }
    return all;
}

} // namespace telvora
