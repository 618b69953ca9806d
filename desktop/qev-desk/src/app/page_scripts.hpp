#pragma once

#include <string>
#include <string_view>

namespace qev::app {

// Marks every page as running inside the desktop application.
inline constexpr std::string_view kInitScript =
    R"js((function(){try{sessionStorage.setItem("qev-shell","desktop");document.documentElement.setAttribute("data-shell","desktop")}catch(e){}})())js";

// The name of the shell extension that carries the initialization script.
inline constexpr std::string_view kInitExtensionName = "qev-shell";

std::string preflight_delivery(std::string_view report_json);
std::string desk_ready_delivery(std::string_view desk_url);
std::string status_script(std::string_view message);

}  // namespace qev::app
