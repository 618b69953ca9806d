/*
 * Draws the bytes with OpenSSL's RAND_bytes; a count above INT_MAX, which its int length cannot
 * hold, gives nothing, as does any failure.
 */
#include <openssl/rand.h>

#include <climits>

#include "core/random_bytes.hpp"

namespace qev {

std::optional<std::string> random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (count > INT_MAX ||
      RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
    return std::nullopt;
  return bytes;
}

}  // namespace qev
