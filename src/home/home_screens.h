#pragma once
// The home subsystem's screens in the route table: the home frame around every home
// destination, the settings screen and the playlist import screen, with the holders they use.

namespace telvora {

class AppRouteTable;
class AuthHolder;
class ChannelsHolder;
class ParentalHolder;
class PlaylistActions;

// The channels holder is seen through a PlaylistActions made here, owned by the holder.
void registerHomeScreens(AppRouteTable &table, ChannelsHolder &channels, AuthHolder &auth, ParentalHolder &parental);
// The same over any PlaylistActions (tests give a fake); none of them is owned.
void registerHomeScreens(AppRouteTable &table, PlaylistActions &playlists, AuthHolder &auth, ParentalHolder &parental);

} // namespace telvora
