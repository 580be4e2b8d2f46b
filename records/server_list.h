// The list of update servers ("URLs_update.txt"), read in a random order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

inline constexpr int kMaxServers = 10;

// Reads URL0, URL1, ... (up to URL9, the first missing or empty key ends the list) of the section
// "Liste des URLs d'update" of softwareDir + "URLs_update.txt", shuffled with the generator seeded by `seed`.
// Empty when no server was read.
std::vector<std::string> LoadServerList(const std::string& softwareDir, std::uint32_t seed);

}  // namespace ovl
