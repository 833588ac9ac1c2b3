#pragma once
// The few texts the sources choose themselves (the default name of a nameless item, some
// error texts) follow the interface language, which the shell owns. The root passes an
// implementation to the objects it creates; without one the texts are English.

#include <QString>

namespace telvora {

class SourceLanguage {
public:
    virtual ~SourceLanguage() = default;
    // True when the interface language is French. Asked on the UI thread only: a job that
    // runs in a worker is given its texts when it starts.
    virtual bool isFrench() const = 0;
};

// en or fr by the language; en without one.
QString sourceText(const SourceLanguage *language, const QString &en, const QString &fr);

// "Unnamed" / "Sans nom": the name of an item whose own name is missing or blank.
QString defaultItemName(const SourceLanguage *language);

} // namespace telvora
