#pragma once
/// The game's uniform random source; seedable so runs and tests repeat.
#include <cstdint>
#include <random>

namespace kick {

class Random {
 public:
  explicit Random(std::uint64_t seed = std::random_device{}()) : gen_(seed) {}
  void Seed(std::uint64_t seed) { gen_.seed(seed); }
  /// A whole number from `min` up to but not including `maxExclusive`;
  /// `min` itself when the range is empty.
  int Range(int min, int maxExclusive);
  /// A float from 0 to 1, both ends included.
  float Value();

 private:
  std::mt19937_64 gen_;
};

}  // namespace kick
