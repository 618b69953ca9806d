#include "update/version.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace qev::update {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The first maximal run of digits and dots that holds at least one digit.
std::string_view first_numeric_piece(std::string_view version) {
  std::size_t i = 0;
  while (i < version.size()) {
    std::size_t start = i;
    while (i < version.size() && (is_digit(version[i]) || version[i] == '.')) ++i;
    std::string_view piece = version.substr(start, i - start);
    if (std::any_of(piece.begin(), piece.end(), is_digit)) return piece;
    if (i == start) ++i;
  }
  return {};
}

}  // namespace

std::vector<std::uint32_t> version_parts(std::string_view version) {
  std::vector<std::uint32_t> parts;
  std::string_view piece = first_numeric_piece(version);
  while (!piece.empty()) {
    std::size_t dot = piece.find('.');
    std::string_view part = piece.substr(0, dot);
    // A leading "+" cannot occur here: the piece holds only digits and dots.
    if (auto number = text::parse_u32(part)) parts.push_back(*number);
    if (dot == std::string_view::npos) break;
    piece.remove_prefix(dot + 1);
  }
  return parts;
}

bool version_newer(std::string_view candidate, std::string_view current) {
  auto ours = version_parts(candidate);
  auto theirs = version_parts(current);
  std::size_t length = std::max(ours.size(), theirs.size());
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t a = i < ours.size() ? ours[i] : 0;
    std::uint32_t b = i < theirs.size() ? theirs[i] : 0;
    if (a != b) return a > b;
  }
  return false;
}

}  // namespace qev::update
