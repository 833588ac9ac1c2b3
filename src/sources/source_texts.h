#pragma once
// The few texts the sources choose themselves (the default name of a nameless item) follow
// the interface language, which the shell owns. The shell installs the hook at start-up;
// without one the texts are English.

#include <QString>

#include <functional>

namespace telvora {

// True when the interface language is French. Read on the user-interface thread only.
void setSourceLanguageHook(std::function<bool()> isFrench);

// en or fr, by the hook.
QString sourceText(const QString &en, const QString &fr);

// "Unnamed" / "Sans nom": the name of an item whose own name is missing or blank.
QString defaultItemName();

} // namespace telvora
