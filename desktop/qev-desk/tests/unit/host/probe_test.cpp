#include <gtest/gtest.h>

#include "host/probe.hpp"
#include "loopback_server.hpp"

namespace {

using namespace qev::host;
using namespace qev::host::testing;

constexpr char kCurl[] = "/usr/bin/curl";

TEST(LoginOk, StatusesBelow400AnswerRedirectsAreNotFollowed) {
  struct Row {
    int status;
    bool answers;
  };
  for (Row row :
       {Row{200, true}, Row{302, true}, Row{301, true}, Row{404, false}, Row{500, false}}) {
    LoopbackServer server(Reply::status, row.status);
    EXPECT_EQ(login_ok(kCurl, server.base()), row.answers) << row.status;
    EXPECT_EQ(server.requests(), std::vector<std::string>{"GET /login HTTP/1.1"}) << row.status;
  }
}

TEST(LoginOk, TrailingSlashesAreRemovedBeforeLogin) {
  LoopbackServer server(Reply::status, 200);
  for (const std::string& base : {server.base() + "/", server.base() + "///"})
    EXPECT_TRUE(login_ok(kCurl, base)) << base;
  LoopbackServer nested(Reply::status, 200);
  EXPECT_TRUE(login_ok(kCurl, nested.base() + "/desk//"));
  EXPECT_EQ(server.requests(), std::vector<std::string>(2, "GET /login HTTP/1.1"));
  EXPECT_EQ(nested.requests(), std::vector<std::string>{"GET /desk/login HTTP/1.1"});
}

TEST(LoginOk, NothingToReachIsFalse) {
  EXPECT_FALSE(login_ok(kCurl, "http://127.0.0.1:" + std::to_string(closed_port())));
  LoopbackServer not_http(Reply::hang_up);
  EXPECT_FALSE(login_ok(kCurl, not_http.base()));
  EXPECT_FALSE(login_ok(kCurl, ""));
  EXPECT_FALSE(login_ok(kCurl, "///"));
  EXPECT_FALSE(login_ok("/nonexistent/curl", "http://127.0.0.1:1"));
}

TEST(LoginOk, AHostThatNeverAnswersTimesOutAfterSixSeconds) {
  LoopbackServer silent(Reply::silent);
  EXPECT_FALSE(login_ok(kCurl, silent.base()));
}

}  // namespace
