#pragma once
// A process-wide cache of decoded preference texts: one (text, decoded value) pair per key,
// reused while the stored text stays the same. Decoded values are shared read-only; writers
// copy them before changing anything. UI thread only.

#include "base/preferences.h"

#include <QHash>
#include <QString>

#include <memory>

namespace telvora {

template <typename Decoded>
class TextDecodeCache {
public:
    using Ptr = std::shared_ptr<const Decoded>;

    // The value decoded from the text under key; `absent` (not cached) when there is no text.
    template <typename Decode>
    Ptr read(const QString &key, const Decode &decode, const Ptr &absent)
    {
        const std::optional<QString> text = preferences().getString(key);
        if (!text)
            return absent;
        auto it = m_entries.constFind(key);
        if (it != m_entries.constEnd() && it->text == *text)
            return it->value;
        Ptr value = std::make_shared<const Decoded>(decode(*text));
        m_entries.insert(key, Entry{*text, value});
        return value;
    }

private:
    struct Entry {
        QString text;
        Ptr value;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace telvora
