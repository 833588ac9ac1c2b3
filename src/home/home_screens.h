#pragma once
// The home subsystem's screens in the route table: the home frame around every home
// destination, the settings screen and the playlist import screen, with the holders they use.

namespace telvora {

class AppRouteTable;
class AuthHolder;
class ParentalHolder;
class PlaylistActions;

// The playlists: the channels holder, or the tests' fake. None of the objects is owned.
void registerHomeScreens(AppRouteTable &table, PlaylistActions &playlists, AuthHolder &auth, ParentalHolder &parental);

} // namespace telvora
