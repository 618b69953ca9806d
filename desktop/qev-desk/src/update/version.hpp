#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qev::update {

// The numbers of the first digit-bearing run of digits and dots: "KELVO Desk
// 0.1.8 (12)" gives 0, 1, 8. Parts that are empty or overflow are left out.
std::vector<std::uint32_t> version_parts(std::string_view version);

// Whether `candidate` is strictly newer than `current`; missing parts count 0.
bool version_newer(std::string_view candidate, std::string_view current);

}  // namespace qev::update
