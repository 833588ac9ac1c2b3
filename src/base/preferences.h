#pragma once
// The key-value preference store: typed values read from an in-memory copy; every change is
// written at once. The file store keeps one JSON file replaced atomically; the memory store is
// for tests and tools.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace telvora {

using PreferenceValue = std::variant<QString, qint64, bool, double, QStringList>;

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    std::optional<PreferenceValue> get(const QString &key) const;
    bool containsKey(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    // Each returns whether the change reached storage; the in-memory value changes either way.
    bool setString(const QString &key, const QString &value) { return set(key, value); }
    bool setInt(const QString &key, qint64 value) { return set(key, value); }
    bool setBool(const QString &key, bool value) { return set(key, value); }
    bool setDouble(const QString &key, double value) { return set(key, value); }
    bool setStringList(const QString &key, const QStringList &value) { return set(key, value); }
    bool set(const QString &key, const PreferenceValue &value);
    bool remove(const QString &key);
    bool clear();

protected:
    virtual bool persist(const QMap<QString, PreferenceValue> &values) = 0;
    QMap<QString, PreferenceValue> m_values;
};

class MemoryPreferenceStore final : public PreferenceStore {
public:
    MemoryPreferenceStore() = default;
    explicit MemoryPreferenceStore(const QMap<QString, PreferenceValue> &values) { m_values = values; }
    int writes() const { return m_writes; }

protected:
    bool persist(const QMap<QString, PreferenceValue> &) override
    {
        ++m_writes;
        return true;
    }

private:
    int m_writes = 0;
};

class FilePreferenceStore final : public PreferenceStore {
public:
    // Reads the file when it exists. A damaged file is renamed aside and the store starts empty.
    explicit FilePreferenceStore(const QString &filePath);

    QString filePath() const { return m_path; }
    // The name a damaged file was moved to at load time, when one was.
    QString setAsidePath() const { return m_setAside; }

    // Serialised form, exposed for tests and tools.
    static QByteArray encode(const QMap<QString, PreferenceValue> &values);
    // Throws FormatError or TypeError on damaged content.
    static QMap<QString, PreferenceValue> decode(const QByteArray &bytes);

    // Test seam: called after the new content is written and before it replaces the old file;
    // returning false abandons the write as a crash at that moment would.
    using CommitGate = bool (*)();
    static void setCommitGateForTests(CommitGate gate);

protected:
    bool persist(const QMap<QString, PreferenceValue> &values) override;

private:
    QString m_path;
    QString m_setAside;
};

// The process-wide preference store, opened at start-up (tests install their own). Reading it
// before one is installed is a StateError.
PreferenceStore &preferences();
// Installs the store (not owned); nullptr uninstalls it.
void installPreferences(PreferenceStore *store);
bool preferencesInstalled();

// The application-support folder (created 0700 on first use).
QString applicationSupportDir();
// The preference file of this user: preferences.json in the application-support folder.
QString defaultPreferencesPath();

} // namespace telvora
