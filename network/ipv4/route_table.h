// A route table with its cache of next hops. Each service has one, and so has each configured instance; that of an
// instance with the default address is chained to the service's.
#pragma once

#include "network/ipv4/shared.h"
#include "platform/base/vector.h"
#include "platform/uefi/ip4.h"

struct IP4_ROUTE_ENTRY {
  uint32_t Destination = 0;
  uint32_t Mask = 0;     // without gaps
  uint32_t Gateway = 0;  // 0 for a direct route

  bool operator==(const IP4_ROUTE_ENTRY&) const = default;
};

class RouteTable : public Shareable {
 public:
  explicit RouteTable(Shared<RouteTable> Next = {}) : Next(std::move(Next)) {}

  // Makes room, so that inserting this many more routes cannot run out of memory.
  Result<> Reserve(size_t More) { return Routes.Reserve(Routes.size() + More); }

  // EFI_ACCESS_DENIED for a route that is there already.
  Result<> InsertRoute(IP4_ROUTE_ENTRY Route);

  // Forgets the next hops that this table drew from the route, too.
  Result<> RemoveRoute(IP4_ROUTE_ENTRY Route);

  // The next hop by the longest prefix along the chain, or EFI_NOT_FOUND.
  Result<uint32_t> FindRouteForDestination(uint32_t Destination, uint32_t Source);

  // Changes a cached next hop, if it is OldHop.
  void Redirect(uint32_t Destination, uint32_t Source, uint32_t OldHop, uint32_t NewHop);

  // The routes of the whole chain, in the order in which a lookup tries them.
  size_t CountRoutes() const { return Routes.size() + (Next ? Next->CountRoutes() : 0); }
  Result<Vector<EFI_IP4_ROUTE_TABLE>> ListRoutes() const;

 private:
  struct IP4_ROUTE_CACHE_ENTRY {
    uint32_t Destination;
    uint32_t Source;
    uint32_t NextHop;
    IP4_ROUTE_ENTRY Origin;
    uint64_t Version;  // of the chain, when Origin was last found the best route
  };
  using CacheBucket = Vector<IP4_ROUTE_CACHE_ENTRY>;  // the most recently used first

  static constexpr size_t BucketCount = 31;
  static constexpr size_t BucketCapacity = 63;

  CacheBucket& BucketOf(uint32_t Destination, uint32_t Source) { return Cache[(Destination ^ Source) % BucketCount]; }
  IP4_ROUTE_CACHE_ENTRY* SearchRouteCache(uint32_t Destination, uint32_t Source);
  const IP4_ROUTE_ENTRY* FindBestRoute(uint32_t Destination) const;

  // Grows with every change to a table along the chain, which none of the others' caches hear of.
  uint64_t ChainVersion() const { return Version + (Next ? Next->ChainVersion() : 0); }

  Vector<IP4_ROUTE_ENTRY> Routes;  // the longest prefix first, and the newest first among equals
  Shared<RouteTable> Next;
  uint64_t Version = 0;
  CacheBucket Cache[BucketCount];
};
