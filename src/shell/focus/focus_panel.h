#pragma once
// Regions of a screen inside which the arrow keys move the focus by geometry, and which
// remember their last focused item for when the focus comes back (a list, a pane, the rail).

#include "shell/focus/focus_geometry.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

// How a focus request reveals its item in the scrollables around it.
struct RevealOptions {
    enum class Policy { explicitAlignment, keepVisibleAtEnd, keepVisibleAtStart };
    Policy policy = Policy::explicitAlignment;
    qreal alignment = 1.0;
    int durationMs = 0;
};

// Focuses the item, then reveals it in every scrollable around it.
void defaultFocusRequest(QQuickItem *item, const RevealOptions &options = {});

// The request every traversal move makes: entering a panel lands on its remembered, preferred
// or top-left item (panels further out override with their own), then it is scrolled into view.
void requestFocusInPanels(QQuickItem *item, const RevealOptions &options = {});

// Centres the item in its scrollable over 200 ms unless it already lies inside (0.5 px spare).
void ensureFocusVisible(QQuickItem *item);

class FocusPanel : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(Directions allowedDirections READ allowedDirections WRITE setAllowedDirections NOTIFY
                   allowedDirectionsChanged)
    Q_PROPERTY(QQuickItem *rememberedItem READ rememberedItem NOTIFY rememberedItemChanged)

public:
    enum Direction { Up = 1, Down = 2, Left = 4, Right = 8 };
    Q_DECLARE_FLAGS(Directions, Direction)
    Q_FLAG(Directions)

    explicit FocusPanel(QQuickItem *parent = nullptr);
    ~FocusPanel() override;

    QString key() const { return m_key; }
    void setKey(const QString &key);
    Directions allowedDirections() const { return m_allowed; }
    void setAllowedDirections(Directions directions);
    QQuickItem *rememberedItem() const { return m_remembered; }

    // The remembered item while usable, else the first selected item, else the first autofocus
    // item.
    QQuickItem *restoreTarget() const;
    QQuickItem *topLeftNode() const;

    // Moves inside nested groups (right into a focused group, left out to it); true when moved.
    bool innerMove(QQuickItem *current, FocusDirection direction);

    // The panel around the item, nearest first; the shown panels only.
    static FocusPanel *panelOf(const QQuickItem *item);
    static bool isShownPanel(const QQuickItem *item);

Q_SIGNALS:
    void keyChanged();
    void allowedDirectionsChanged();
    void rememberedItemChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void rememberFocus();
    void setRemembered(QQuickItem *item);
    void enter();
    void leave();

    QString m_key;
    Directions m_allowed = Directions(Up | Down);
    QPointer<QQuickItem> m_remembered;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
};

// Tells the panel around it which of its items to prefer when the focus enters it with no
// usable memory: a selected item first, then an autofocus one.
class SelectedRowFocus : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)

public:
    explicit SelectedRowFocus(QQuickItem *parent = nullptr);
    ~SelectedRowFocus() override;

    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool autofocus);

    // Whether a marker of that kind lies around the item (or is the item).
    static bool markedSelected(const QQuickItem *item);
    static bool markedAutofocus(const QQuickItem *item);
    // The same registration for items that are their own marker.
    static void mark(const QQuickItem *marker, bool selected, bool autofocus);

Q_SIGNALS:
    void selectedChanged();
    void autofocusChanged();

private:
    bool m_selected = false;
    bool m_autofocus = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FocusPanel::Directions)

} // namespace telvora
