#pragma once
// The notice area: one short message at a time at the bottom of the window. A notice that
// hides the current one replaces it at once (those waiting still follow); one that does not
// waits for its turn.

#include "base/scheduler.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>

namespace telvora {

inline constexpr int kSnackMs = 4'000;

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

    // The 4-second notice: hides the current one at once, then shows the text.
    Q_INVOKABLE void showSnack(const QString &text);
    // A notice of the given duration; with hideCurrent false it queues behind the current one.
    Q_INVOKABLE void show(const QString &text, int durationMs, bool hideCurrent);
    // Hides the current notice; the next queued one follows.
    Q_INVOKABLE void hideCurrent();

Q_SIGNALS:
    void changed();

private:
    struct Pending {
        QString text;
        int durationMs;
    };
    void present(const Pending &notice);

    QString m_text;
    bool m_showing = false;
    std::deque<Pending> m_queue;
    ScheduledTask m_timer;
};

// The process-wide notice area.
NoticeCenter &notices();

} // namespace telvora
