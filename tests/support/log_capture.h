#pragma once
// Collects every Qt message of the test, whatever its thread, with debug on for telvora.*
// while it lives. One at a time; the previous handler and rules come back when it goes.
//
//     LogCapture log;
//     ... run the code ...
//     EXPECT_FALSE(log.in("telvora.sources").isEmpty());
//     EXPECT_FALSE(log.contains(QStringLiteral("secret")));

#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QtGlobal>

namespace telvora::test {

class LogCapture {
public:
    struct Entry {
        QtMsgType type;
        QString category;
        QString message;
    };

    explicit LogCapture(const QString &rules = QStringLiteral("telvora.*.debug=true"))
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        QLoggingCategory::setFilterRules(rules);
    }
    ~LogCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Entry> entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }

    QList<Entry> in(const QString &category) const
    {
        QList<Entry> found;
        for (const Entry &entry : entries()) {
            if (entry.category == category)
                found.append(entry);
        }
        return found;
    }

    // Whether any message of any category holds the text.
    bool contains(const QString &text) const
    {
        for (const Entry &entry : entries()) {
            if (entry.message.contains(text) || entry.category.contains(text))
                return true;
        }
        return false;
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *capture = current();
        if (!capture)
            return;
        {
            QMutexLocker lock(&capture->m_mutex);
            capture->m_entries.append({type, QString::fromUtf8(context.category ? context.category : ""), message});
        }
        // Still shown, so that a failing test's output tells what happened.
        if (capture->m_previous)
            capture->m_previous(type, context, message);
    }

    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    QtMessageHandler m_previous = nullptr;
};

} // namespace telvora::test
