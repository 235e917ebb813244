// How long TCP waits for an acknowledgment, and how much it sends before it has one.
#pragma once

#include <stdint.h>

#include <algorithm>

// RFC 6298, in milliseconds.
class RetransmissionTimeout {
 public:
  uint32_t Value() const { return Timeout; }
  void BackOff() { Timeout = std::min(2 * Timeout, Longest); }

  void Measure(uint32_t RoundTrip) {
    uint32_t Error = std::max(Smoothed, RoundTrip) - std::min(Smoothed, RoundTrip);
    Variation = Measured ? (3 * Variation + Error) / 4 : RoundTrip / 2;
    Smoothed = Measured ? (7 * Smoothed + RoundTrip) / 8 : RoundTrip;
    Measured = true;
    EndBackOff();
  }

  void EndBackOff() { Timeout = Measured ? std::clamp(Smoothed + 4 * Variation, Shortest, Longest) : Initial; }

 private:
  static constexpr uint32_t Shortest = 200;
  static constexpr uint32_t Initial = 1'000;
  static constexpr uint32_t Longest = 60'000;

  uint32_t Timeout = Initial;
  uint32_t Smoothed = 0;
  uint32_t Variation = 0;
  bool Measured = false;
};

// Slow start and congestion avoidance (RFC 5681), in bytes.
class CongestionWindow {
 public:
  uint32_t Value() const { return Window; }

  void Begin(uint32_t Size) {
    SegmentSize = Size;
    Window = InitialSegments * SegmentSize;
  }

  void Grow(uint32_t Acknowledged) {
    uint32_t Step =
        Window < Threshold ? std::min(Acknowledged, 2 * SegmentSize) : SegmentSize * SegmentSize / Window + 1;
    Window = std::min(Window + Step, Largest);
  }

  void Halve(uint32_t InFlight) { Window = Threshold = std::max(InFlight / 2, 2 * SegmentSize); }

  void Restart(uint32_t InFlight) {
    Halve(InFlight);
    Window = SegmentSize;
  }

 private:
  static constexpr uint32_t InitialSegments = 10;  // RFC 6928
  static constexpr uint32_t Largest = 1 << 24;

  uint32_t SegmentSize = 0;
  uint32_t Window = 0;
  uint32_t Threshold = Largest;
};
