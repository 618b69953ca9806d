#include <compression.h>

#include <cstdint>

#include "core/brotli.hpp"

namespace qev::brotli {

Result<std::string, Refusal> decode(std::string_view stream, std::size_t announced) {
  compression_stream state;
  if (compression_stream_init(&state, COMPRESSION_STREAM_DECODE, COMPRESSION_BROTLI) !=
      COMPRESSION_STATUS_OK)
    return Failure{Refusal::no_decoder};
  // One byte of room past the announced size shows a stream that decodes to more.
  std::string out(announced + 1, '\0');
  state.dst_ptr = reinterpret_cast<std::uint8_t*>(out.data());
  state.dst_size = out.size();
  state.src_ptr = reinterpret_cast<const std::uint8_t*>(stream.data());
  state.src_size = stream.size();
  compression_status status = COMPRESSION_STATUS_OK;
  for (;;) {
    std::size_t input_left = state.src_size, room_left = state.dst_size;
    status = compression_stream_process(&state, COMPRESSION_STREAM_FINALIZE);
    if (status != COMPRESSION_STATUS_OK || state.dst_size == 0) break;
    // All input given and no progress: the stream was cut short.
    if (state.src_size == input_left && state.dst_size == room_left) break;
  }
  std::size_t produced = out.size() - state.dst_size;
  std::size_t unread = state.src_size;
  compression_stream_destroy(&state);
  if (produced > announced) return Failure{Refusal::larger_than_announced};
  if (status != COMPRESSION_STATUS_END || unread != 0) return Failure{Refusal::damaged};
  if (produced < announced) return Failure{Refusal::smaller_than_announced};
  out.resize(announced);
  return out;
}

}  // namespace qev::brotli
