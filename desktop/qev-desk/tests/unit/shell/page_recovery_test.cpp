/*
 * Checks which step PageRecovery picks each time the page's process ends, given when it ended and
 * whether the stopped page was showing. expect_steps runs each scenario on a fresh object, so no
 * history carries over between scenarios, and it reports a failing end by its 1-based position.
 * Ends spread out are reloaded, the third end within a minute shows the stopped page, and the
 * stopped page ending inside that loop asks for nothing more.
 */
#include "shell/page_recovery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qev {
namespace {

using shell::PageRecovery;
using Step = PageRecovery::Step;
using std::chrono::seconds;

const PageRecovery::Clock::time_point kStart{};

struct End {
  int at_seconds;
  bool stopped_page_shows;
  Step step;
};

void expect_steps(const std::vector<End>& ends, const std::string& what) {
  PageRecovery recovery;
  for (std::size_t i = 0; i < ends.size(); ++i)
    EXPECT_EQ(
        recovery.process_ended(kStart + seconds(ends[i].at_seconds), ends[i].stopped_page_shows),
        ends[i].step)
        << what << ", end " << i + 1;
}

TEST(PageRecovery, ReloadsUntilTheThirdEndWithinAMinute) {
  expect_steps(
      {{0, false, Step::reload}, {5, false, Step::reload}, {10, false, Step::show_stopped_page}},
      "three quick ends");
  expect_steps(
      {{0, false, Step::reload}, {59, false, Step::reload}, {59, false, Step::show_stopped_page}},
      "the third just inside the minute");
  // At 60 the end at 0 is exactly a minute old and no longer counts, so 0, 30 and 60 still reload;
  // at 89 the ends at 30, 60 and 89 fall within 59 seconds and make the third.
  expect_steps({{0, false, Step::reload},
                {30, false, Step::reload},
                {60, false, Step::reload},
                {89, false, Step::show_stopped_page}},
               "an end a minute old no longer counts");
  expect_steps({{0, false, Step::reload},
                {70, false, Step::reload},
                {140, false, Step::reload},
                {210, false, Step::reload}},
               "one end now and then is always reloaded");
}

TEST(PageRecovery, TheStoppedPageIsShownAgainOnlyOutsideALoop) {
  expect_steps({{0, false, Step::reload},
                {1, false, Step::reload},
                {2, false, Step::show_stopped_page},
                {3, true, Step::nothing_more},
                {4, false, Step::show_stopped_page}},
               "the stopped page ending in the loop, then the desk after Reload");
  expect_steps({{0, false, Step::reload},
                {1, false, Step::reload},
                {2, false, Step::show_stopped_page},
                {600, true, Step::reload}},
               "the stopped page ending long after the loop");
}

}  // namespace
}  // namespace qev
