#pragma once
// The routes of the library's own screens.

class QObject;

namespace telvora {

class AppRouteTable;
class ChannelsHolder;

// "/category-order": the order screen of the live categories. Its source is made as a child of
// `owner`, which must outlive the route table's pages.
void registerLibraryScreens(AppRouteTable &table, ChannelsHolder &channels, QObject *owner);

} // namespace telvora
