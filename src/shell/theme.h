#pragma once
// The light and dark themes: colours, the Archivo text roles, shapes and focus styles, read by
// QML through App.theme. Both share every rule and differ only in their colours.

#include <QColor>
#include <QDBusVariant>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

// One text role: size in logical pixels, weight, line height as a multiple of the size and
// letter spacing in logical pixels. In QML: font: role.font; lineHeight: role.lineHeightPx;
// lineHeightMode: Text.FixedHeight.
class TextRole : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("reached through App.theme")
    Q_PROPERTY(QFont font READ font CONSTANT)
    Q_PROPERTY(int size READ size CONSTANT)
    Q_PROPERTY(int weight READ weight CONSTANT)
    Q_PROPERTY(double lineHeight READ lineHeight CONSTANT)
    Q_PROPERTY(double lineHeightPx READ lineHeightPx CONSTANT)
    Q_PROPERTY(double letterSpacing READ letterSpacing CONSTANT)
public:
    TextRole(int size, int weight, double lineHeight, std::optional<double> letterSpacing, QObject *parent);

    QFont font() const;
    // The role's font in another of the family's weights (from that weight's own face).
    Q_INVOKABLE QFont withWeight(int weight) const;
    int size() const { return m_size; }
    int weight() const { return m_weight; }
    double lineHeight() const { return m_lineHeight; }
    double lineHeightPx() const { return m_size * m_lineHeight; }
    double letterSpacing() const { return m_letterSpacing.value_or(0.0); }

private:
    int m_size;
    int m_weight;
    double m_lineHeight;
    std::optional<double> m_letterSpacing;
};

struct ThemeColors {
    QColor background;      // behind pages
    QColor surface;         // top bars, pages
    QColor raisedSurface;   // cards, chips, input fields
    QColor onSurface;       // text on surfaces; also the focus colour
    QColor mutedText;
    QColor outline;
    QColor accent;          // tab indicator, selected labels, solid buttons
    QColor onAccent;
    QColor textButtonAccent;
    QColor error;
    QColor inverseSurface;  // snack bars
    QColor onInverseSurface;
};

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("reached through App.theme")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool dark READ dark CONSTANT)

    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor raisedSurface READ raisedSurface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor mutedText READ mutedText CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor divider READ outline CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor textButtonAccent READ textButtonAccent CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface CONSTANT)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface CONSTANT)
    Q_PROPERTY(QColor focusColor READ onSurface CONSTANT)

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(telvora::TextRole *displaySmall READ displaySmall CONSTANT)
    Q_PROPERTY(telvora::TextRole *headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(telvora::TextRole *headlineSmall READ headlineSmall CONSTANT)
    Q_PROPERTY(telvora::TextRole *titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(telvora::TextRole *titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(telvora::TextRole *bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(telvora::TextRole *bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(telvora::TextRole *labelLarge READ labelLarge CONSTANT)
    Q_PROPERTY(telvora::TextRole *labelSmall READ labelSmall CONSTANT)

    // Shapes and focus.
    Q_PROPERTY(int radius READ radius CONSTANT)
    Q_PROPERTY(int focusBorderWidth READ focusBorderWidth CONSTANT)
    Q_PROPERTY(int inputFocusWidth READ inputFocusWidth CONSTANT)
    Q_PROPERTY(double switchHaloOpacity READ switchHaloOpacity CONSTANT)
    Q_PROPERTY(int outlineWidth READ outlineWidth CONSTANT)
    Q_PROPERTY(int dividerThickness READ dividerThickness CONSTANT)
    Q_PROPERTY(int buttonPaddingH READ buttonPaddingH CONSTANT)
    Q_PROPERTY(int buttonPaddingV READ buttonPaddingV CONSTANT)
    // Off on television devices.
    Q_PROPERTY(bool pageTransitions READ pageTransitions CONSTANT)
    Q_PROPERTY(bool inkSplash READ inkSplash CONSTANT)

public:
    Theme(QString name, const ThemeColors &colors, bool tvDevice, QObject *parent = nullptr);

    QString name() const { return m_name; }
    bool dark() const { return m_name == QLatin1String("dark"); }
    bool tvDevice() const { return m_tvDevice; }
    const ThemeColors &colors() const { return m_colors; }
    // For the frames of a theme change: the owner announces the new colours itself.
    void setColors(const ThemeColors &colors) { m_colors = colors; }

    QColor background() const { return m_colors.background; }
    QColor surface() const { return m_colors.surface; }
    QColor raisedSurface() const { return m_colors.raisedSurface; }
    QColor onSurface() const { return m_colors.onSurface; }
    QColor mutedText() const { return m_colors.mutedText; }
    QColor outline() const { return m_colors.outline; }
    QColor accent() const { return m_colors.accent; }
    QColor onAccent() const { return m_colors.onAccent; }
    QColor textButtonAccent() const { return m_colors.textButtonAccent; }
    QColor error() const { return m_colors.error; }
    QColor inverseSurface() const { return m_colors.inverseSurface; }
    QColor onInverseSurface() const { return m_colors.onInverseSurface; }

    static QString fontFamily() { return QStringLiteral("Archivo"); }
    // The Archivo files name each weight as a family of its own ("Archivo SemiBold", "Archivo
    // ExtraBold"); asking "Archivo" at 800 would give a synthesised bold of the regular face.
    Q_INVOKABLE static QString archivoFace(int weight);
    // A font of the theme's family at a size in logical pixels and a weight (400, 600, 800).
    Q_INVOKABLE static QFont font(int pixelSize, int weight);
    static QString monoFamily() { return QStringLiteral("JetBrains Mono"); }
    TextRole *displaySmall() const { return m_displaySmall; }
    TextRole *headlineMedium() const { return m_headlineMedium; }
    TextRole *headlineSmall() const { return m_headlineSmall; }
    TextRole *titleLarge() const { return m_titleLarge; }
    TextRole *titleMedium() const { return m_titleMedium; }
    TextRole *bodyLarge() const { return m_bodyLarge; }
    TextRole *bodyMedium() const { return m_bodyMedium; }
    TextRole *labelLarge() const { return m_labelLarge; }
    TextRole *labelSmall() const { return m_labelSmall; }

    static int radius() { return 0; }
    static int focusBorderWidth() { return 3; }
    static int inputFocusWidth() { return 2; }
    static double switchHaloOpacity() { return 0.25; }
    static int outlineWidth() { return 1; }
    static int dividerThickness() { return 1; }
    static int buttonPaddingH() { return 18; }
    static int buttonPaddingV() { return 14; }
    bool pageTransitions() const { return !m_tvDevice; }
    bool inkSplash() const { return !m_tvDevice; }

private:
    QString m_name;
    ThemeColors m_colors;
    bool m_tvDevice;
    TextRole *m_displaySmall;
    TextRole *m_headlineMedium;
    TextRole *m_headlineSmall;
    TextRole *m_titleLarge;
    TextRole *m_titleMedium;
    TextRole *m_bodyLarge;
    TextRole *m_bodyMedium;
    TextRole *m_labelLarge;
    TextRole *m_labelSmall;
};

// Each colour the fraction `t` (0 to 1) of the way from `from` to `to`.
ThemeColors blendColors(const ThemeColors &from, const ThemeColors &to, double t);

// Created on first use (after the device flags are set) and kept for the run.
Theme *lightTheme();
Theme *darkTheme();

// The desktop's appearance preferences, followed while they change: light or dark (the portal's
// org.freedesktop.appearance color-scheme; the palette's lightness when the portal has no
// preference) and reduced motion (its reduced-motion, else GNOME's enable-animations).
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    explicit SystemAppearance(QObject *parent = nullptr);

    bool prefersDark() const;
    bool prefersReducedMotion() const { return m_reducedMotion.value_or(false); }
    // Test seams: forced portal answers (none: as if the portal had no preference).
    void setPortalPreferenceForTests(std::optional<bool> dark);
    void setReducedMotionForTests(std::optional<bool> reduced);

signals:
    void changed();
    void motionChanged();

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &group, const QString &key);
    void apply(const QString &group, const QString &key, const QVariant &value);
    void setReducedMotion(std::optional<bool> reduced);

    std::optional<bool> m_portalDark;
    std::optional<bool> m_reducedMotion;
    // GNOME's switch counts only while the portal's own key has said nothing.
    bool m_portalMotionKnown = false;
};

// Adds Archivo (400, 600, 800) from the resources to the font database; false when one failed.
bool loadAppFonts();

} // namespace telvora
