/*
 * Tests two view rules: whether a response is shown inside the view, and which URLs may be loaded
 * as the top-level page.
 */
#include "model/web_policy.hpp"

#include <gtest/gtest.h>

namespace {

// The disposition type is trimmed and compared case-insensitively. Only an empty type or inline is
// shown, and can_show false overrides either.
TEST(WebPolicy, OnlyResponsesTheViewShowsInlineAreShown) {
  struct Case {
    bool can_show;
    const char* disposition;
    bool shown;
  } cases[] = {
      {true, "", true},
      {true, "inline", true},
      {true, " Inline ; filename=a.html", true},
      {true, "attachment", false},
      {true, "ATTACHMENT; filename=\"show.db\"", false},
      {true, "attachment;filename=x.pdf", false},
      {true, "form-data; name=x", false},  // unknown types count as attachments
      {false, "", false},
      {false, "inline", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qev::model::shows_response(c.can_show, c.disposition), c.shown)
        << c.can_show << " '" << c.disposition << "'";
}

// The scheme is matched case-insensitively after trimming spaces, so " JavaScript :" is still
// refused.
TEST(WebPolicy, FilesAndScriptUrlsNeverShowAtTopLevel) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:7480/login", true}, {"https://127.0.0.3/desk", true},
      {"qev://localhost/index.html", true},  {"about:blank", true},
      {"file:///tmp/drop.html", false},      {"FILE:///tmp/drop.html", false},
      {"javascript:alert(1)", false},        {" JavaScript :void(0)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(qev::model::allows_top_level(c.url), c.allowed) << c.url;
}

}  // namespace
