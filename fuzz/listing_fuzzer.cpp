// A server's answer to "listfiles.php", as the update manager parses it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const ovl::net::ServerListing listing = ovl::net::ParseListing(answer);
  // The three columns are read together: a row is never half there.
  if (listing.sizes.size() != listing.names.size() || listing.checksums.size() != listing.names.size()) {
    std::abort();
  }
  return 0;
}
