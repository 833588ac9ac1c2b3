#include "base/preferences.h"

#include "base/base_log.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace telvora {

namespace {

template <typename T>
std::optional<T> typed(const QMap<QString, PreferenceValue> &values, const QString &key)
{
    auto it = values.constFind(key);
    if (it == values.constEnd())
        return std::nullopt;
    if (const T *v = std::get_if<T>(&*it))
        return *v;
    return std::nullopt;
}

FilePreferenceStore::CommitGate commitGate = nullptr;
PreferenceStore *installedPreferences = nullptr;

} // namespace

std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    return typed<QString>(m_values, key);
}
std::optional<qint64> PreferenceStore::getInt(const QString &key) const
{
    return typed<qint64>(m_values, key);
}
std::optional<bool> PreferenceStore::getBool(const QString &key) const
{
    return typed<bool>(m_values, key);
}
std::optional<double> PreferenceStore::getDouble(const QString &key) const
{
    return typed<double>(m_values, key);
}
std::optional<QStringList> PreferenceStore::getStringList(const QString &key) const
{
    return typed<QStringList>(m_values, key);
}
std::optional<PreferenceValue> PreferenceStore::get(const QString &key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool PreferenceStore::set(const QString &key, const PreferenceValue &value)
{
    auto it = m_values.find(key);
    if (it != m_values.end() && *it == value)
        return true;
    m_values.insert(key, value);
    return persist(m_values);
}

bool PreferenceStore::remove(const QString &key)
{
    if (!m_values.remove(key))
        return true;
    return persist(m_values);
}

bool PreferenceStore::clear()
{
    if (m_values.isEmpty())
        return true;
    m_values.clear();
    return persist(m_values);
}

// File form: {"key": {"type": "...", "value": ...}}. Integers are kept as decimal text so that
// 64-bit values survive JSON's doubles.
QByteArray FilePreferenceStore::encode(const QMap<QString, PreferenceValue> &values)
{
    QJsonObject root;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QJsonObject entry;
        std::visit(
            [&entry](const auto &v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, QString>) {
                    entry.insert(QStringLiteral("type"), QStringLiteral("text"));
                    entry.insert(QStringLiteral("value"), v);
                } else if constexpr (std::is_same_v<V, qint64>) {
                    entry.insert(QStringLiteral("type"), QStringLiteral("int"));
                    entry.insert(QStringLiteral("value"), QString::number(v));
                } else if constexpr (std::is_same_v<V, bool>) {
                    entry.insert(QStringLiteral("type"), QStringLiteral("bool"));
                    entry.insert(QStringLiteral("value"), v);
                } else if constexpr (std::is_same_v<V, double>) {
                    entry.insert(QStringLiteral("type"), QStringLiteral("real"));
                    entry.insert(QStringLiteral("value"), v);
                } else {
                    entry.insert(QStringLiteral("type"), QStringLiteral("list"));
                    entry.insert(QStringLiteral("value"), QJsonArray::fromStringList(v));
                }
            },
            *it);
        root.insert(it.key(), entry);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

namespace {

PreferenceValue decodeEntry(const QJsonValue &raw)
{
    const QJsonObject entry = raw.toObject();
    const QString type = entry.value(QStringLiteral("type")).toString();
    const QJsonValue value = entry.value(QStringLiteral("value"));
    if (type == QLatin1String("text") && value.isString())
        return value.toString();
    if (type == QLatin1String("int") && value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        if (!ok)
            throw TypeError(QStringLiteral("A preference integer is damaged."));
        return n;
    }
    if (type == QLatin1String("bool") && value.isBool())
        return value.toBool();
    if (type == QLatin1String("real") && value.isDouble())
        return value.toDouble();
    if (type == QLatin1String("list") && value.isArray()) {
        QStringList list;
        for (const QJsonValue &item : value.toArray()) {
            if (!item.isString())
                throw TypeError(QStringLiteral("A preference list holds a non-text value."));
            list.append(item.toString());
        }
        return list;
    }
    throw TypeError(QStringLiteral("A preference entry is damaged."));
}

} // namespace

QMap<QString, PreferenceValue> FilePreferenceStore::decode(const QByteArray &bytes, int *dropped)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Bytes that are not UTF-8 spoil only the texts they fall in: those are read with U+FFFD in
    // their place and keep their entry (one odd letter in a playlist's name must not lose the
    // playlist); only a name so spoilt leaves its entry out, since nothing asks for it by that name.
    const bool notUtf8 = error.error == QJsonParseError::IllegalUTF8String;
    if (notUtf8)
        doc = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(QStringLiteral("The preference file is not valid JSON."));
    if (!doc.isObject())
        throw TypeError(QStringLiteral("The preference file does not hold an object."));
    QMap<QString, PreferenceValue> values;
    int lost = 0;
    const QJsonObject root = doc.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        try {
            if (notUtf8 && it.key().contains(QChar::ReplacementCharacter))
                throw TypeError(QStringLiteral("A preference name is not UTF-8."));
            values.insert(it.key(), decodeEntry(it.value()));
        } catch (const TypeError &e) {
            // The texts name the fault, never a value.
            ++lost;
            qCWarning(lcBase, "a preference entry is damaged (%s); it is left out", e.what());
        }
    }
    if (dropped)
        *dropped = lost;
    return values;
}

void FilePreferenceStore::setCommitGateForTests(CommitGate gate)
{
    commitGate = gate;
}

FilePreferenceStore::FilePreferenceStore(const QString &filePath) : m_path(filePath)
{
    ensurePrivateDir(QFileInfo(m_path).absolutePath());
    QFile file(m_path);
    if (!file.exists())
        return;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("The preference file cannot be opened."));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw StateError(QStringLiteral("The preference file cannot be read."));
        file.close();
        int dropped = 0;
        m_values = decode(bytes, &dropped);
        if (dropped > 0) {
            // The next change writes the file without them: the file as read stays beside it.
            m_load = PreferenceLoad::entriesDropped;
            m_setAside = setAsideName();
            if (!writeFileAtomically(m_setAside, bytes)) {
                qCWarning(lcBase, "a copy of the damaged preference file could not be kept");
                m_setAside.clear();
            }
        }
    } catch (const AppError &e) {
        // The texts name the fault, never a value.
        file.close();
        qCWarning(lcBase, "the preference file is damaged (%s); it is set aside", e.what());
        m_load = PreferenceLoad::setAside;
        m_setAside = setAsideName();
        if (!QFile::rename(m_path, m_setAside)) {
            QFile::remove(m_path);
            m_setAside.clear();
        }
        m_values.clear();
    }
}

QMap<QString, PreferenceValue> peekPreferenceFile(const QString &filePath)
{
    QFile file(filePath);
    if (!file.exists())
        return {};
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("The preference file cannot be opened."));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw StateError(QStringLiteral("The preference file cannot be read."));
        return FilePreferenceStore::decode(bytes);
    } catch (const AppError &e) {
        // The texts name the fault, never a value.
        qCWarning(lcBase, "the preference file does not read (%s); it is left as it is", e.what());
        return {};
    }
}

QString FilePreferenceStore::setAsideName() const
{
    return m_path + QStringLiteral(".damaged-") + QString::number(appClock().nowMillis());
}

bool FilePreferenceStore::persist(const QMap<QString, PreferenceValue> &values)
{
    return writeFileAtomically(m_path, encode(values), commitGate);
}

PreferenceStore &preferences()
{
    if (!installedPreferences)
        throw StateError(QStringLiteral("The preference store is not open."));
    return *installedPreferences;
}

void installPreferences(PreferenceStore *store)
{
    installedPreferences = store;
}

bool preferencesInstalled()
{
    return installedPreferences != nullptr;
}

QString applicationSupportDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ensurePrivateDir(dir);
    return dir;
}

QString defaultPreferencesPath()
{
    return QDir(applicationSupportDir()).filePath(QStringLiteral("preferences.json"));
}

} // namespace telvora
