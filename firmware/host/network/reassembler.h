// Joins IPv4 fragments, in whatever order they come.
#pragma once

#include <deque>
#include <map>

#include "firmware/host/network/frames.h"

class Reassembler {
 public:
  // The data of the whole datagram, when this fragment was the last one missing.
  std::optional<Frame> Add(const INTERNET_DATAGRAM& Fragment);

 private:
  struct PARTIAL_DATAGRAM {
    bool IsComplete() const;

    INTERNET_HEADER Header;
    Frame Data;
    std::map<size_t, size_t> EndByStart;
    std::optional<size_t> Length;
  };

  PARTIAL_DATAGRAM& FindOrAdd(const INTERNET_HEADER& Header);

  std::deque<PARTIAL_DATAGRAM> Partials;  // oldest first
};
