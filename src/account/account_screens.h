#pragma once
// The account subsystem's screens in the route table, with the holders their pages receive.

namespace telvora {

class AppRouteTable;
class AuthHolder;
class StartupCatalogue;

// "/init": the start screen, given the authentication holder and the catalogue it waits on.
void registerAccountScreens(AppRouteTable &table, AuthHolder &auth, StartupCatalogue &catalogue);

} // namespace telvora
