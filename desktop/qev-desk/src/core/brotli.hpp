#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace qev::brotli {

// Why a stream was refused.
enum class Refusal {
  damaged,                 // not a complete, valid Brotli stream (corrupt or cut short)
  larger_than_announced,   // decodes to more bytes than announced
  smaller_than_announced,  // ends before the announced size
  no_decoder,              // the system could not start a decoder (out of memory)
};

// "The Brotli stream ...": a sentence naming the refusal and the announced size.
std::string describe(Refusal refusal, std::size_t announced);

// Decodes a whole Brotli stream that must come to exactly `announced` bytes.
// Never decodes past `announced` + 1 bytes. One file per platform: the
// system's Compression library on the Mac, libbrotli elsewhere.
Result<std::string, Refusal> decode(std::string_view stream, std::size_t announced);

}  // namespace qev::brotli
