#pragma once
// The notice area: one short message at a time at the bottom of the window. A notice that
// hides the current one replaces it at once (those waiting still follow); one that does not
// waits for its turn. A notice belongs to the page on top when it was shown and goes, shown or
// waiting, once that page is no longer on top: covered, closed or replaced (a failed sign-in's
// notice goes with the sign-in page when a later attempt succeeds).

#include "base/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>

namespace telvora {

class Navigator;
class Route;

inline constexpr int kSnackMs = 4'000;

enum class NoticeScope {
    page, // goes when its page is left
    app,  // the result of something done that follows the user to the next page
};

class NoticeCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("reached through App.notices")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)

public:
    explicit NoticeCenter(QObject *parent = nullptr);

    QString text() const { return m_text; }
    bool showing() const { return m_showing; }
    int queued() const { return int(m_queue.size()); }

    // The navigator whose pages own the notices; without one every notice stays its time.
    void follow(Navigator *navigator);

    // The 4-second notice: hides the current one at once, then shows the text.
    Q_INVOKABLE void showSnack(const QString &text);
    // A notice of the given duration; with hideCurrent false it queues behind the current one.
    Q_INVOKABLE void show(const QString &text, int durationMs, bool hideCurrent);
    void show(const QString &text, int durationMs, bool hideCurrent, NoticeScope scope);
    // Hides the current notice; the next queued one follows.
    Q_INVOKABLE void hideCurrent();

Q_SIGNALS:
    void changed();

private:
    struct Pending {
        QString text;
        int durationMs;
        bool scoped;
        QPointer<Route> page;
    };
    void present(const Pending &notice);
    // The page the user sees: the top route, under any dialogs over it.
    Route *currentPage() const;
    bool concernsCurrentPage(const Pending &notice) const;
    void dropNoticesOfLeftPages();

    QString m_text;
    bool m_showing = false;
    Pending m_current;
    std::deque<Pending> m_queue;
    ScheduledTask m_timer;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_following;
};

// The process-wide notice area.
NoticeCenter &notices();

} // namespace telvora
