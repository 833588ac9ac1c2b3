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
#include <QStringDecoder>

#include <algorithm>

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

const QString kNameMember = QStringLiteral("name");
// The one playlist's name, as earlier versions kept it: a text of its own.
const QString kEarlierPlaylistName = QStringLiteral("playlist_name");

// The file as text, each byte that is not UTF-8 read as the marker: a character the rest of the
// text does not hold, so that what it fell in can be told afterwards.
QString markedText(const QByteArray &bytes, QChar *marker)
{
    const QString replaced = QString::fromUtf8(bytes);
    QStringDecoder toNull(QStringDecoder::Utf8,
                          QStringDecoder::Flag::ConvertInvalidToNull | QStringDecoder::Flag::Stateless);
    const QString nulled = toNull(bytes);
    char16_t code = 0xE000; // private use, and not in the text
    while (replaced.contains(QChar(code)))
        ++code;
    *marker = QChar(code);
    QString marked = replaced;
    // Both decodings give one character per faulty sequence (one that ends the file included):
    // they differ only where one was.
    for (qsizetype i = 0; i < marked.size() && i < nulled.size(); ++i) {
        if (nulled.at(i).isNull() && replaced.at(i) == QChar::ReplacementCharacter)
            marked[i] = *marker;
    }
    return marked;
}

// Whether the marker, wherever it is, stands in a name: the one stored text that is only shown.
bool markedOnlyInNames(const QJsonValue &value, QChar marker)
{
    if (value.isString())
        return !value.toString().contains(marker);
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(),
                           [marker](const QJsonValue &item) { return markedOnlyInNames(item, marker); });
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key().contains(marker))
            return false;
        if (!(it.key() == kNameMember && it->isString()) && !markedOnlyInNames(*it, marker))
            return false;
    }
    return true;
}

// A text that held bytes that are not UTF-8 reads with U+FFFD in their place only when they
// fell in names (a playlist's, inside the JSON text of the list, or the text an earlier version
// kept its one playlist's name in). Anywhere else (an id, a key,
// a link, a code) the text is matched against other stored data, and a changed letter would
// match nothing: the entry is damaged.
QString repairedText(const QString &text, QChar marker, bool isName)
{
    if (marker.isNull() || !text.contains(marker))
        return text;
    QString repaired = text;
    if (isName)
        return repaired.replace(marker, QChar::ReplacementCharacter);
    const QJsonDocument inner = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue held = inner.isArray() ? QJsonValue(inner.array()) : QJsonValue(inner.object());
    if (inner.isNull() || !markedOnlyInNames(held, marker))
        throw TypeError(QStringLiteral("A preference text is not UTF-8 outside a name."));
    return repaired.replace(marker, QChar::ReplacementCharacter);
}

PreferenceValue decodeEntry(const QString &key, const QJsonValue &raw, QChar marker)
{
    const QJsonObject entry = raw.toObject();
    const QString type = entry.value(QStringLiteral("type")).toString();
    const QJsonValue value = entry.value(QStringLiteral("value"));
    if (type == QLatin1String("text") && value.isString())
        return repairedText(value.toString(), marker, key == kEarlierPlaylistName);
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
            // The lists hold ids, links and names that are matched: none is only shown.
            if (!marker.isNull() && item.toString().contains(marker))
                throw TypeError(QStringLiteral("A preference list holds a text that is not UTF-8."));
            list.append(item.toString());
        }
        return list;
    }
    throw TypeError(QStringLiteral("A preference entry is damaged."));
}

// The whole file, or StateError when it cannot be opened or read to its end.
QByteArray readWhole(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("The preference file cannot be opened."));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StateError(QStringLiteral("The preference file cannot be read."));
    return bytes;
}

// The newest copy set aside beside the file, or none.
QString newestSetAside(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString prefix = info.fileName() + QStringLiteral(".damaged-");
    QString newest;
    qint64 newestMillis = 0;
    for (const QString &name : info.dir().entryList({prefix + QLatin1Char('*')}, QDir::Files)) {
        // Only the set-aside names: a write's leftover temporary file has more after the time.
        bool ok = false;
        const qint64 millis = QStringView(name).sliced(prefix.size()).toLongLong(&ok);
        if (ok && (newest.isEmpty() || millis > newestMillis)) {
            newest = info.dir().filePath(name);
            newestMillis = millis;
        }
    }
    return newest;
}

bool holdsExactly(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.size() != bytes.size() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray held = file.readAll();
    return file.error() == QFileDevice::NoError && held == bytes;
}

} // namespace

QMap<QString, PreferenceValue> FilePreferenceStore::decode(const QByteArray &bytes, int *dropped)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Bytes that are not UTF-8 spoil only the entries they fall in; a name with one odd letter
    // keeps its playlist (see repairedText).
    QChar marker;
    if (error.error == QJsonParseError::IllegalUTF8String)
        doc = QJsonDocument::fromJson(markedText(bytes, &marker).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(QStringLiteral("The preference file is not valid JSON."));
    if (!doc.isObject())
        throw TypeError(QStringLiteral("The preference file does not hold an object."));
    QMap<QString, PreferenceValue> values;
    int lost = 0;
    const QJsonObject root = doc.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        try {
            // Nothing asks for an entry by a name so spoilt.
            if (!marker.isNull() && it.key().contains(marker))
                throw TypeError(QStringLiteral("A preference name is not UTF-8."));
            values.insert(it.key(), decodeEntry(it.key(), it.value(), marker));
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
        const QByteArray bytes = readWhole(file);
        file.close();
        int dropped = 0;
        m_values = decode(bytes, &dropped);
        if (dropped > 0) {
            // The next change writes the file without them: the file as read stays beside it,
            // once. A start over the very file an earlier one copied aside neither copies it
            // again nor has the user told again.
            const QString newest = newestSetAside(m_path);
            if (!newest.isEmpty() && holdsExactly(newest, bytes)) {
                m_load = PreferenceLoad::entriesDroppedAgain;
                m_setAside = newest;
            } else {
                m_load = PreferenceLoad::entriesDropped;
                m_setAside = setAsideName();
                if (!writeFileAtomically(m_setAside, bytes)) {
                    qCWarning(lcBase, "a copy of the damaged preference file could not be kept");
                    m_setAside.clear();
                }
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
        return FilePreferenceStore::decode(readWhole(file));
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
