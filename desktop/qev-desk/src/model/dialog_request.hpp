#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qev::model {

// One page dialog at a time: a page that asks for another while one is open
// is refused at once with this, so dialogs can neither pile up nor nest.
inline constexpr std::string_view kDialogBusy = "Another dialog is already open.";

// What a page's dialog call asks for, as the page bridge sends it:
// {"message": …, "options": {"title": …, "buttons": "ok" | "ok_cancel" |
// "yes_no"}}. Fields that are missing or not text are left out; each backend
// fills in its own default title.
struct DialogRequest {
  std::string message;
  std::optional<std::string> title;
  std::optional<std::string> buttons;
};

DialogRequest read_dialog_request(std::string_view args_json);

}  // namespace qev::model
