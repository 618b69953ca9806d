#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_backend.hpp"
#include "support/shell_test_config.hpp"

namespace qev {
namespace {

using ::testing::ElementsAre;
using testing::FakeBackend;

// While an earlier session's website data is cleared, navigations away from
// the application's own pages wait; each is decided exactly once.
class NavigationHoldTest : public ::testing::Test {
 protected:
  shell::Config config = testing::shell_test_config();
  FakeBackend backend{config, shell::Handlers{}};
  std::vector<std::string> decisions;

  void SetUp() override { backend.main_window_created(); }

  // Whether the navigation was held; its decision, when it comes, is recorded.
  bool navigate(const std::string& url) {
    return backend.holds_navigation(url, [this, url](bool proceed) {
      decisions.push_back(url + (proceed ? " allowed" : " refused"));
    });
  }
};

TEST_F(NavigationHoldTest, NothingIsHeldBeforeTheClearingStartsOrAfterItEnds) {
  EXPECT_FALSE(navigate("http://127.0.0.1:7480/login"));
  backend.stale_data_clearing_started();
  backend.stale_data_cleared();
  EXPECT_FALSE(navigate("http://127.0.0.1:7480/login"));
  EXPECT_TRUE(decisions.empty());
}

TEST_F(NavigationHoldTest, TheApplicationsOwnPagesAreNeverHeld) {
  backend.stale_data_clearing_started();
  for (const std::string& url : {backend.boot_page_url(), std::string("qev://localhost/"),
                                 std::string("qev://localhost/crash.html")})
    EXPECT_FALSE(navigate(url)) << url;
  EXPECT_TRUE(navigate("http://127.0.0.1:7480/login"));
}

TEST_F(NavigationHoldTest, HeldNavigationsAreAllowedOnceTheDataIsGone) {
  backend.stale_data_clearing_started();
  ASSERT_TRUE(navigate("http://127.0.0.1:7480/login"));
  ASSERT_TRUE(navigate("https://127.0.0.3/studio"));
  EXPECT_TRUE(decisions.empty()) << "decided before the data is gone";
  backend.stale_data_cleared();
  EXPECT_THAT(decisions, ElementsAre("http://127.0.0.1:7480/login allowed",
                                     "https://127.0.0.3/studio allowed"));
  backend.stale_data_cleared();
  backend.exit_now(0);
  EXPECT_EQ(decisions.size(), 2u) << "each is decided once";
}

TEST_F(NavigationHoldTest, HeldNavigationsAreRefusedWhenTheWindowGoesFirst) {
  backend.stale_data_clearing_started();
  ASSERT_TRUE(navigate("http://127.0.0.1:7480/login"));
  backend.exit_now(0);
  EXPECT_THAT(decisions, ElementsAre("http://127.0.0.1:7480/login refused"));
  backend.stale_data_cleared();
  EXPECT_EQ(decisions.size(), 1u) << "each is decided once";
}

}  // namespace
}  // namespace qev
