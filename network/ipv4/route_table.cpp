// Routes, longest-prefix matching and the next-hop cache. Masks have no gaps, so the larger one has the longer prefix.
#include "network/ipv4/route_table.h"

#include "network/common/address.h"

Result<> RouteTable::InsertRoute(IP4_ROUTE_ENTRY Route) {
  Route.Destination &= Route.Mask;
  if (Routes.Contains(Route)) return EFI_ACCESS_DENIED;
  // Stopping at the first mask that is not larger puts the new route ahead of its equals.
  size_t Position = 0;
  while (Position < Routes.size() && Routes[Position].Mask > Route.Mask) ++Position;
  TRY(Routes.Insert(Position, Route));
  ++Version;
  return {};
}

Result<> RouteTable::RemoveRoute(IP4_ROUTE_ENTRY Route) {
  Route.Destination &= Route.Mask;
  if (Routes.EraseIf([&](const auto& Held) { return Held == Route; }) == 0) return EFI_NOT_FOUND;
  // An entry left behind could bring a redirected hop back, if the same route were inserted again.
  for (CacheBucket& Bucket : Cache) Bucket.EraseIf([&](const auto& Cached) { return Cached.Origin == Route; });
  ++Version;
  return {};
}

RouteTable::IP4_ROUTE_CACHE_ENTRY* RouteTable::SearchRouteCache(uint32_t Destination, uint32_t Source) {
  return BucketOf(Destination, Source).FindIf([&](const auto& Cached) {
    return Cached.Destination == Destination && Cached.Source == Source;
  });
}

const IP4_ROUTE_ENTRY* RouteTable::FindBestRoute(uint32_t Destination) const {
  // The first match has the longest prefix, because of the order in Routes. A mask of 0 matches
  // any address.
  auto* Own = Routes.FindIf([&](const auto& Route) { return (Destination & Route.Mask) == Route.Destination; });
  auto* Chained = Next ? Next->FindBestRoute(Destination) : nullptr;
  // The chained table wins only with a strictly longer prefix; on a tie this table's route is
  // taken.
  return Chained && (!Own || Chained->Mask > Own->Mask) ? Chained : Own;
}

Result<uint32_t> RouteTable::FindRouteForDestination(uint32_t Destination, uint32_t Source) {
  CacheBucket& Bucket = BucketOf(Destination, Source);
  IP4_ROUTE_CACHE_ENTRY Entry;
  auto* Cached = SearchRouteCache(Destination, Source);
  // Take moves the entry out of the bucket, so from here on Cached only tells whether there was
  // one.
  if (Cached) Entry = Bucket.Take(Cached - Bucket.begin());

  // After a change along the chain the route is looked up again. A next hop that a redirect changed holds while its
  // route is still the best.
  uint64_t Now = ChainVersion();
  if (!Cached || Entry.Version != Now) {
    auto* Route = FindBestRoute(Destination);
    if (!Route) return EFI_NOT_FOUND;
    if (!Cached || Entry.Origin != *Route)
      Entry = {Destination, Source, Route->Gateway != 0 ? Route->Gateway : Destination, *Route, Now};
    Entry.Version = Now;
  }
  // Leaves 62 entries at most, so that the insertion at the front makes no more than 63.
  Bucket.Truncate(BucketCapacity - 1);
  Ignore(Bucket.Insert(0, Entry));  // the answer holds without the cache
  return Entry.NextHop;
}

void RouteTable::Redirect(uint32_t Destination, uint32_t Source, uint32_t OldHop, uint32_t NewHop) {
  auto* Cached = SearchRouteCache(Destination, Source);
  if (Cached && Cached->NextHop == OldHop) Cached->NextHop = NewHop;
}

Result<Vector<EFI_IP4_ROUTE_TABLE>> RouteTable::ListRoutes() const {
  Vector<EFI_IP4_ROUTE_TABLE> Listed;
  if (Next) Listed = TRY(Next->ListRoutes());
  size_t Position = 0;
  for (auto [Destination, Mask, Gateway] : Routes) {
    while (Position < Listed.size() && ToNumber(Listed[Position].SubnetMask) > Mask) ++Position;
    // Goes before the chained routes of the same mask, as FindBestRoute prefers it. Position moves
    // past it, which keeps this table's equals in their own order.
    TRY(Listed.Insert(Position++, {ToAddress(Destination), ToAddress(Mask), ToAddress(Gateway)}));
  }
  return Listed;
}
