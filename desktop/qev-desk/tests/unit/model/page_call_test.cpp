#include "model/page_call.hpp"

#include <gtest/gtest.h>

namespace {

using qev::model::read_page_call;

TEST(PageCall, ReadsTheRelaysMessage) {
  auto call = read_page_call(
      R"({"origin":"http://127.0.0.1:7480","document":"d1","top":false,"name":"host_status","args":"{}"})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->origin, "http://127.0.0.1:7480");
  EXPECT_EQ(call->name, "host_status");
  EXPECT_EQ(call->args, "{}");
  EXPECT_EQ(call->document, "d1");
  EXPECT_FALSE(call->top);
  EXPECT_FALSE(call->document_start);

  auto start = read_page_call(R"({"origin":"null","document":"d2","top":true,"start":true})");
  ASSERT_TRUE(start);
  EXPECT_TRUE(start->document_start);
  EXPECT_TRUE(start->top);
  EXPECT_EQ(start->document, "d2");
}

TEST(PageCall, ReadsTheGestureAndTheEndOfADocument) {
  auto plain =
      read_page_call(R"({"origin":"x","document":"d","top":true,"name":"menu.popup","args":"{}"})");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->gesture) << "no word of a gesture is none";
  auto clicked = read_page_call(
      R"({"origin":"x","document":"d","top":true,"name":"menu.popup","args":"{}","gesture":true})");
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(clicked->gesture);
  auto end = read_page_call(R"({"origin":"x","document":"d","top":false,"end":true})");
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->document_end);
  EXPECT_FALSE(end->document_start);
  for (std::string message :
       {std::string(R"({"origin":"x","document":"d","top":true,"end":1})"),
        std::string(
            R"({"origin":"x","document":"d","top":true,"name":"a","args":"{}","gesture":1})")})
    EXPECT_EQ(read_page_call(message), std::nullopt) << message;
}

TEST(PageCall, AnythingElseIsRefused) {
  std::string huge = R"({"origin":"null","name":"app_info","args":")" +
                     std::string(qev::model::kMaxCallBytes, 'x') + "\"}";
  for (std::string message :
       {std::string(""), std::string("null"), std::string("42"), std::string(R"(["host_status"])"),
        std::string(R"({"origin":"x","document":"d","top":true,"name":"host_status"})"),
        std::string(R"({"origin":"x","name":"host_status","args":"{}"})"),
        std::string(R"({"origin":"x","document":"","top":true,"name":"a","args":"{}"})"),
        std::string(R"({"origin":"x","document":"d","top":1,"name":"a","args":"{}"})"),
        std::string(R"({"origin":"x","document":"d","top":true,"start":"yes"})"),
        std::string(R"({"origin":"x","document":"d","top":true,"name":"","args":"{}"})"),
        std::string(R"({"origin":"x","document":"d","top":true,"name":7,"args":"{}"})"),
        std::string(R"({"origin":null,"document":"d","top":true,"name":"app_info","args":"{}"})"),
        std::string(R"({"origin":"x","document":"d","top":true,"name":"app_info","args":{}})"),
        std::string(
            R"({"origin":"x","document":"d","top":true,"name":"app_info","args":"{}"} trailing)"),
        huge})
    EXPECT_EQ(read_page_call(message), std::nullopt) << message.substr(0, 80);
}

TEST(PageCall, AnswersCarryTheirKindAndValidJson) {
  EXPECT_EQ(qev::model::result_answer(R"({"ok":true})"), R"(1{"ok":true})");
  EXPECT_EQ(qev::model::rejection_answer("Command \"x\" not found"),
            R"(0"Command \"x\" not found")");
  EXPECT_EQ(qev::model::rejection_answer("bad \xff byte"), "0\"bad \xEF\xBF\xBD byte\"");
}

}  // namespace
