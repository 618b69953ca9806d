#pragma once

#include <string>
#include <string_view>

namespace qev::host {

// Whether a desk host answers GET of its desk URL (the base without the "/" at
// its end) with a status below 400 within 6 seconds, redirects not followed.
// Runs curl with the application's standard streams; every failure is false.
bool login_ok(const std::string& curl, std::string_view base);

}  // namespace qev::host
