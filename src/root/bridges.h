#pragma once
// The root's implementations of what the lower subsystems declare they need from the higher
// ones. The root creates them and passes them to the objects it makes; they hold no state.

#include "sources/source_texts.h"

namespace telvora {

// The shell's interface language.
class ShellSourceLanguage final : public SourceLanguage {
public:
    bool isFrench() const override;
};

} // namespace telvora
