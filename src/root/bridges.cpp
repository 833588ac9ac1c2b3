#include "root/bridges.h"

#include "shell/localization.h"

namespace telvora {

bool ShellSourceLanguage::isFrench() const
{
    return currentLocalizations().isFrench();
}

} // namespace telvora
