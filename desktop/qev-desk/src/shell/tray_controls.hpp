#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/menu_model.hpp"

namespace qev::image {
struct Image;
}

namespace qev::shell {

class TrayIconFolder;

// What one tray icon shows, as a page last set it.
struct TrayLook {
  std::shared_ptr<const image::Image> icon;  // none: no picture
  // The Mac draws a template image in the menu bar's own colours; Linux
  // indicators have no such thing and show the picture as it is.
  bool icon_is_template = false;
  std::optional<std::string> title;  // beside the picture
  std::optional<std::string> tooltip;
  bool visible = true;
  bool menu_on_left_click = true;
  // The page menu the icon opens, as it was when the page set it; none: no menu.
  std::optional<menu::Item> menu;
  // Where the icon files a Linux indicator reads are written; none: a private
  // folder of ours. Always absolute.
  std::optional<std::string> icon_folder;
};

enum class TrayButton { left, right };

// One icon on screen. Its destructor takes it off the screen.
class NativeTray {
 public:
  virtual ~NativeTray() = default;
  // Shows `look` instead of what it showed. OperationError, with the icon
  // left as it was, when it cannot (an icon file that cannot be written).
  virtual void show(const TrayLook& look) = 0;
};

// The tray icons as each backend makes them. Main thread.
class TrayControls {
 public:
  virtual ~TrayControls() = default;
  // A new icon showing `look`; `clicked` runs on the main thread for each
  // click the platform reports. Null when this desktop has no place for tray
  // icons; OperationError as for NativeTray::show. `own_folder` outlives the
  // icon.
  virtual std::unique_ptr<NativeTray> create(const TrayLook& look, TrayIconFolder& own_folder,
                                             std::function<void(TrayButton)> clicked) = 0;
};

}  // namespace qev::shell
