#pragma once

#include <optional>
#include <string>

#include "update/context.hpp"

namespace qev::update {

// The package that holds the running executable, when it runs from one.
std::optional<std::string> running_package(const std::optional<std::string>& executable);

// The team named by "TeamIdentifier=" in the signature tool's description;
// nothing when the line is missing or says "not set".
std::optional<std::string> team_in_description(std::string_view utf8_text);

// The designated requirement of a package signed for distribution by `team`:
// an Apple-issued chain through the Developer ID intermediate to a Developer
// ID Application certificate of that team. A development certificate of the
// same team does not satisfy it. Nothing when `team` is no team identifier
// (capital letters and digits), which would not stay one inside the
// requirement's quotes.
std::optional<std::string> team_requirement(std::string_view team);

// Checks that `package` carries a valid signature over all its nested code,
// that it satisfies the Developer ID requirement of the running package's team
// and that Apple notarized it. Returns the refusal message, or nothing when
// the package may be installed. A running package without a team identity
// cannot vouch for anything, so every package is refused then.
std::optional<std::string> signature_refusal(const std::string& package,
                                             const InstallContext& context);

}  // namespace qev::update
