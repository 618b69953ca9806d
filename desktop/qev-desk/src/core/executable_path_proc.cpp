#include <filesystem>
#include <system_error>

#include "core/bundle.hpp"

namespace qev::core {

std::optional<std::string> current_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

}  // namespace qev::core
