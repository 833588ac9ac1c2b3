#pragma once
// Reading what the clients send: query strings and form bodies.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace telvora::demo {

// "a=1&b=x+y" as sent: "+" is a space, then percent escapes are decoded (UTF-8).
class FormValues {
public:
    static FormValues parse(const QByteArray &encoded)
    {
        FormValues values;
        for (const QByteArray &pair : encoded.split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype equals = pair.indexOf('=');
            values.m_items.append({decode(equals < 0 ? pair : pair.left(equals)),
                                   equals < 0 ? QString() : decode(pair.mid(equals + 1))});
        }
        return values;
    }

    // The first value of the key; empty when absent.
    QString value(const char *key) const
    {
        for (const auto &[name, value] : m_items) {
            if (name == QLatin1String(key))
                return value;
        }
        return {};
    }

private:
    static QString decode(QByteArray part)
    {
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    }

    QList<std::pair<QString, QString>> m_items;
};

} // namespace telvora::demo
