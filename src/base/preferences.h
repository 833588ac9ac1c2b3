#pragma once
// The key-value preference store: typed values read from an in-memory copy; every change is
// written at once. The file store keeps one JSON file replaced atomically; the memory store is
// for tests and tools.

#include "base/errors.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace telvora {

using PreferenceValue = std::variant<QString, qint64, bool, double, QStringList>;

// How the stored copy read when the store was opened.
enum class PreferenceLoad {
    whole,               // every entry read, or nothing was stored yet
    entriesDropped,      // damaged entries were left out, the others read; the file was copied aside
    entriesDroppedAgain, // the same, over the very file an earlier start copied aside: no new copy
    setAside,            // the file could not be read as a whole: it was moved aside, the store began empty
};

// A change that did not reach storage (a full disk): what is stored is as it was.
class PreferencesNotSavedError : public StateError {
public:
    PreferencesNotSavedError() : StateError(QStringLiteral("The change could not be saved.")) {}
};

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    PreferenceLoad load() const { return m_load; }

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
    PreferenceLoad m_load = PreferenceLoad::whole;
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
    // Reads the file when it exists. A damaged entry is left out alone, and a copy of the file
    // as read is kept beside it; a file that cannot be read as a whole is renamed aside and the
    // store starts empty.
    explicit FilePreferenceStore(const QString &filePath);

    QString filePath() const { return m_path; }
    // The name a damaged file was moved or copied to at load time, when one was; for
    // entriesDroppedAgain, the earlier copy.
    QString setAsidePath() const { return m_setAside; }

    // Serialised form, exposed for tests and tools.
    static QByteArray encode(const QMap<QString, PreferenceValue> &values);
    // The entries that read; those that do not (a value of the wrong type, bytes that are not
    // UTF-8 anywhere but in a name) are left out and counted in dropped. A name (the "name" of a
    // record in a text holding JSON, as a playlist's) that is not UTF-8 reads with U+FFFD in
    // place of its faulty bytes. Throws FormatError or TypeError when the content as a whole is
    // damaged.
    static QMap<QString, PreferenceValue> decode(const QByteArray &bytes, int *dropped = nullptr);

    // Test seam: called after the new content is written and before it replaces the old file;
    // returning false abandons the write as a crash at that moment would.
    using CommitGate = bool (*)();
    static void setCommitGateForTests(CommitGate gate);

protected:
    bool persist(const QMap<QString, PreferenceValue> &values) override;

private:
    QString setAsideName() const;

    QString m_path;
    QString m_setAside;
};

// The entries of a preference file as they read, the file left exactly as it is (a running
// instance owns it): a damaged entry is left out, and a file that is missing or does not read as
// a whole gives none.
QMap<QString, PreferenceValue> peekPreferenceFile(const QString &filePath);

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
