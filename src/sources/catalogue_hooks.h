#pragma once
// The caches the registry's removal clears: installed once at start-up.

namespace telvora {

void installSourceHooks();

} // namespace telvora
