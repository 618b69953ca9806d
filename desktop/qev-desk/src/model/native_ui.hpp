#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/permissions.hpp"

namespace qev::model {

// The frames a window shows, as their relays announced them.
struct ShownFrames {
  std::string top_origin;
  bool top_admitted = false;
  std::vector<std::string> admitted_frame_origins;
  bool refused_frame = false;  // a frame of a refused origin is, or was, there
};

// The frame that asks for native UI, where the engine names it.
struct AskingFrame {
  std::string origin;
  bool top = false;
};

// Whether native UI a page raises (a script dialog, print, a sign-in) may show,
// and in whose voice: nullopt refuses it; an empty text lets it speak as the
// application; otherwise the text names the origin, or the origins, asking.
// An engine that cannot name the asking frame refuses while any refused frame
// is shown, and names every other admitted origin shown beside the top one.
std::optional<std::string> native_ui_voice(const acl::PermissionList& list,
                                           std::string_view window_label, const ShownFrames& shown,
                                           const std::optional<AskingFrame>& asking);

}  // namespace qev::model
