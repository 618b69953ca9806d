#pragma once

#include <string_view>

namespace qev::model {

// Whether the web view may show a response. Anything it would otherwise turn
// into a download (a type it cannot show, or an attachment) is refused: the
// view starts no downloads at all.
bool shows_response(bool engine_can_show, std::string_view content_disposition);

// Whether the window itself may go to `url`. Local files never show at top
// level (a dropped file would otherwise replace the desk and run), nor do
// script URLs from outside the page.
bool allows_top_level(std::string_view url);

}  // namespace qev::model
