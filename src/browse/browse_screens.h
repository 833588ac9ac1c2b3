#pragma once
// The browse subsystem's screens in the route table: live, films and series, controlled
// content, search (details and players are pushed by the pages). The groups' functions stand
// apart so that a scene test registers only its own.

#include <QObject>

namespace telvora {

class AppRouteTable;
class ChannelsHolder;
class FilmsHolder;
class SeriesHolder;
class ParentalHolder;
class FilmInfoService;
class SeriesInfoService;
class CatalogueNavigation;

// The holders the browse screens receive; none is owned. `owner` parents whatever the
// registration makes (adapters, contexts) so that it lives as long as the route table's users.
struct BrowseScreenHolders {
    ChannelsHolder *channels = nullptr;
    FilmsHolder *films = nullptr;
    SeriesHolder *series = nullptr;
    ParentalHolder *parental = nullptr;
    FilmInfoService *filmInfo = nullptr;
    SeriesInfoService *seriesInfo = nullptr;
    QObject *owner = nullptr;
    // The films and series pages' inputs, shared by every group that opens them; made by
    // registerBrowseScreens when not given.
    CatalogueNavigation *catalogue = nullptr;
};

void registerBrowseScreens(AppRouteTable &table, const BrowseScreenHolders &holders);

void registerLiveScreens(AppRouteTable &table, const BrowseScreenHolders &holders);
void registerCatalogueScreens(AppRouteTable &table, const BrowseScreenHolders &holders);
void registerSearchScreens(AppRouteTable &table, const BrowseScreenHolders &holders);

} // namespace telvora
