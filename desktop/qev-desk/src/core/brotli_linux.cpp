#include <brotli/decode.h>

#include <cstdint>
#include <memory>

#include "core/brotli.hpp"

namespace qev::brotli {

Result<std::string, Refusal> decode(std::string_view stream, std::size_t announced) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return Failure{Refusal::no_decoder};
  // One byte of room past the announced size shows a stream that decodes to more.
  std::string out(announced + 1, '\0');
  std::size_t available_in = stream.size();
  auto next_in = reinterpret_cast<const std::uint8_t*>(stream.data());
  std::size_t available_out = out.size();
  auto next_out = reinterpret_cast<std::uint8_t*>(out.data());
  BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                             &available_out, &next_out, nullptr);
  std::size_t produced = out.size() - available_out;
  if (produced > announced) return Failure{Refusal::larger_than_announced};
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0)
    return Failure{Refusal::damaged};
  if (produced < announced) return Failure{Refusal::smaller_than_announced};
  out.resize(announced);
  return out;
}

}  // namespace qev::brotli
