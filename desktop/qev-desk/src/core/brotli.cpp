#include "core/brotli.hpp"

namespace qev::brotli {

std::string describe(Refusal refusal, std::size_t announced) {
  std::string size = std::to_string(announced) + " bytes";
  switch (refusal) {
    case Refusal::damaged:
      return "The Brotli stream is corrupt or cut short.";
    case Refusal::larger_than_announced:
      return "The Brotli stream decodes to more than its announced " + size + ".";
    case Refusal::smaller_than_announced:
      return "The Brotli stream ends before its announced " + size + ".";
    case Refusal::no_decoder:
      return "The system cannot decode Brotli.";
  }
  return "The Brotli stream was refused.";
}

}  // namespace qev::brotli
