#include "model/page_call.hpp"

#include <gtest/gtest.h>

namespace {

using qev::app::read_page_call;

TEST(PageCall, ReadsTheRelaysMessage) {
  auto call =
      read_page_call(R"({"origin":"http://127.0.0.1:7480","name":"host_status","args":"{}"})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->origin, "http://127.0.0.1:7480");
  EXPECT_EQ(call->name, "host_status");
  EXPECT_EQ(call->args, "{}");
}

TEST(PageCall, AnythingElseIsRefused) {
  std::string huge = R"({"origin":"null","name":"app_info","args":")" +
                     std::string(qev::app::kMaxCallBytes, 'x') + "\"}";
  for (std::string message :
       {std::string(""), std::string("null"), std::string("42"), std::string(R"(["host_status"])"),
        std::string(R"({"origin":"x","name":"host_status"})"),
        std::string(R"({"origin":"x","name":"","args":"{}"})"),
        std::string(R"({"origin":"x","name":7,"args":"{}"})"),
        std::string(R"({"origin":null,"name":"app_info","args":"{}"})"),
        std::string(R"({"origin":"x","name":"app_info","args":{}})"),
        std::string(R"({"origin":"x","name":"app_info","args":"{}"} trailing)"), huge})
    EXPECT_EQ(read_page_call(message), std::nullopt) << message.substr(0, 80);
}

TEST(PageCall, AnswersCarryTheirKindAndValidJson) {
  EXPECT_EQ(qev::app::result_answer(R"({"ok":true})"), R"(1{"ok":true})");
  EXPECT_EQ(qev::app::rejection_answer("Command \"x\" not found"), R"(0"Command \"x\" not found")");
  EXPECT_EQ(qev::app::rejection_answer("bad \xff byte"), "0\"bad \xEF\xBF\xBD byte\"");
}

}  // namespace
