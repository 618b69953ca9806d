#include "model/native_ui.hpp"

#include <algorithm>

namespace qev::model {

std::optional<std::string> native_ui_voice(const acl::PermissionList& list,
                                           std::string_view window_label, const ShownFrames& shown,
                                           const std::optional<AskingFrame>& asking) {
  if (!shown.top_admitted) return std::nullopt;
  if (asking) {
    if (!acl::admits_page(list, window_label, asking->origin)) return std::nullopt;
    if (asking->top || asking->origin == shown.top_origin) return std::string();
    return asking->origin;
  }
  if (shown.refused_frame) return std::nullopt;
  std::vector<std::string> others;
  for (const std::string& origin : shown.admitted_frame_origins)
    if (origin != shown.top_origin &&
        std::find(others.begin(), others.end(), origin) == others.end())
      others.push_back(origin);
  if (others.empty()) return std::string();
  std::string named = shown.top_origin;
  for (const std::string& origin : others) named += " or " + origin;
  return named;
}

}  // namespace qev::model
