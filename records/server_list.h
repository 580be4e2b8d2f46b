// The list of update servers ("URLs_update.txt"), read in a random order.
#pragma once

#include <cstdint>

#include "app/shared_state.h"

namespace ovl {

// The C run-time's linear congruential generator: state * 214013 + 2531011, draws of 15 bits.
class CrtRandom {
 public:
  explicit CrtRandom(std::uint32_t seed) : state_(seed) {}
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t state_;
};

// Reads URL0, URL1, ... (up to URL9, the first missing or empty key ends the list) of the section
// "Liste des URLs d'update" and shuffles them into serverUrls with the generator seeded by `seed`.
// Expects serverCount 0 and empty slots. False when no server was read.
bool LoadServerList(SharedState& state, std::uint32_t seed);
// The same, seeded with the current time.
bool LoadServerList(SharedState& state);

}  // namespace ovl
