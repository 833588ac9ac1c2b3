#pragma once
// What the catalogue store learns from the playlist registry, and the caches the registry's
// removal clears: installed once at start-up.

namespace telvora {

void installSourceHooks();

} // namespace telvora
