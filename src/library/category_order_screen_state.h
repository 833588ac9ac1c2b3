#pragma once
// The state of the category order screen of one kind: rows dragged, moved to the top, or, with
// a keyboard or remote, grabbed with OK, moved with the arrows and dropped with OK. Every move
// is saved at once through the kind's source; Reset saves an empty order, so the automatic one
// applies. UI thread only.

#include "library/category_order_rows.h"
#include "library/category_order_source.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace telvora {

class CategoryOrderScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::CategoryOrderSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(telvora::CategoryOrderRows *rows READ rows CONSTANT)
    // The grabbed row's name; empty when none is grabbed.
    Q_PROPERTY(QString grabbed READ grabbedName NOTIFY grabbedChanged)

public:
    explicit CategoryOrderScreenState(QObject *parent = nullptr);

    CategoryOrderSource *source() const { return m_source; }
    void setSource(CategoryOrderSource *source);
    CategoryOrderRows *rows() const { return m_rows; }
    const std::optional<QString> &grabbed() const { return m_grabbed; }
    QString grabbedName() const { return m_grabbed.value_or(QString()); }
    const std::optional<QStringList> &orderAtGrab() const { return m_orderAtGrab; }
    QStringList displayedOrder() const;

    // Whether the row action comes from a pointer (a pointer went down less than 800 ms ago);
    // tests replace it.
    std::function<bool()> pointerCheck;

    // The source's save of the whole order.
    Q_INVOKABLE void saveOrder(const QStringList &order);
    // The row moved by delta places and saved; false (and nothing) outside the list.
    Q_INVOKABLE bool moveBy(const QString &category, int delta);
    // The row moved to the top and saved; gives the category that followed it before the move
    // (its "Move to top" button takes the focus next), empty when none did.
    Q_INVOKABLE QString moveToTop(const QString &category);
    // Drops the grabbed row and saves the order at grab time, or the automatic one.
    Q_INVOKABLE void cancelGrab();
    // Drops the grabbed row and saves an empty order.
    Q_INVOKABLE void reset();
    // Tap or OK on a row: drop a grabbed row; a pointer moves any other row but the first to
    // the top; otherwise the row is grabbed.
    Q_INVOKABLE void activate(const QString &category);
    // A key-down or key-repeat on the focused row; true when handled.
    Q_INVOKABLE bool handleKey(const QString &category, int key, int modifiers);
    // Back: cancels a grab and stays (true), else lets the screen go (false).
    Q_INVOKABLE bool back();
    // Drag and drop: a dragged row moves through the rows as it goes, the drop saves.
    Q_INVOKABLE void dragMove(int from, int to);
    Q_INVOKABLE void drop();

Q_SIGNALS:
    void sourceChanged();
    void grabbedChanged();
    // A row moved by the keys (delta < 0 up): the screen scrolls the focused row into view.
    void movedByKeys(const QString &category, int delta);

private:
    void setGrabbed(std::optional<QString> category);
    void followSource();

    QPointer<CategoryOrderSource> m_source;
    QMetaObject::Connection m_changes;
    CategoryOrderRows *m_rows;
    std::optional<QString> m_grabbed;
    std::optional<QStringList> m_orderAtGrab;
    bool m_dragging = false;
};


} // namespace telvora
