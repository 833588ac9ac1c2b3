#pragma once
// Small pieces many screens share: the duration text, the minute clock, the one-shot full-screen
// request and the opening of web addresses in the system browser.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace telvora {

// "mm:ss" under an hour, else "h:mm:ss"; a negative duration reads as zero.
QString formatDuration(qint64 micros);

// A clock that ticks once a minute while something listens; one for the whole process.
class MinuteClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per run")
    Q_PROPERTY(QDateTime value READ value NOTIFY valueChanged)

public:
    static MinuteClock &instance();

    QDateTime value() const { return m_value; }
    int listeners() const { return m_listeners; }
    bool ticking() const;

    // The first listener sets the value to now and starts the 60-second ticks; the last one to
    // go stops them.
    Q_INVOKABLE void addListener();
    Q_INVOKABLE void removeListener();

Q_SIGNALS:
    void valueChanged();

private:
    MinuteClock();
    void setNow();
    void scheduleTick();

    QDateTime m_value;
    int m_listeners = 0;
    struct Tick;
    std::shared_ptr<Tick> m_tick;
};

// A page's one-shot request that its player open in full screen.
class FullscreenRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per run")
    Q_PROPERTY(bool pending READ pending NOTIFY triggered)

public:
    using QObject::QObject;
    bool pending() const { return m_pending; }
    Q_INVOKABLE void trigger();
    // The pending value, then cleared without telling anyone.
    Q_INVOKABLE bool take();

Q_SIGNALS:
    void triggered();

private:
    bool m_pending = false;
};

// Opens an http or https address in the system browser; any other text fails with an
// ArgumentError. A refusal of the platform is ignored.
QCoro::Task<void> openExternalUrl(QString text);
// Opens the address in the system browser; false when nothing was opened.
bool launchExternal(const QUrl &url);
// The platform's answer for one address; replaceable in tests.
using ExternalLauncher = std::function<bool(const QUrl &)>;
void setExternalLauncherForTests(ExternalLauncher launcher);

} // namespace telvora
