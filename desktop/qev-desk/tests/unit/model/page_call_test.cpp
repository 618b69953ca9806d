#include "model/page_call.hpp"

#include <gtest/gtest.h>

namespace {

using qev::model::read_page_call;

TEST(PageCall, ReadsTheRelaysMessage) {
  auto call = read_page_call("call\nd1\n0\nhttp://127.0.0.1:7480\n0\n11 host_status{}");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->origin, "http://127.0.0.1:7480");
  EXPECT_EQ(call->name, "host_status");
  EXPECT_EQ(call->args, "{}");
  EXPECT_EQ(call->document, "d1");
  EXPECT_FALSE(call->top);
  EXPECT_FALSE(call->document_start);

  auto start = read_page_call("start\nd2\n1\nnull");
  ASSERT_TRUE(start);
  EXPECT_TRUE(start->document_start);
  EXPECT_TRUE(start->top);
  EXPECT_EQ(start->document, "d2");
  EXPECT_EQ(start->origin, "null");
}

TEST(PageCall, OnlyTheLastLineIsThePages) {
  auto call = read_page_call("call\nd\n1\nx\n0\n7 a\nb \"c\"{\"text\":\"one\ntwo\"}");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "a\nb \"c\"") << "the name is as long as the page said";
  EXPECT_EQ(call->args, "{\"text\":\"one\ntwo\"}") << "the arguments run to the end";
  EXPECT_EQ(call->origin, "x");
}

TEST(PageCall, TheNamesLengthCountsAsScriptsCount) {
  // "é" is one unit in two bytes; "𝄞" (beyond U+FFFF) two units in four.
  auto call = read_page_call("call\nd\n1\nx\n0\n4 \xC3\xA9\xF0\x9D\x84\x9Ex{}");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "\xC3\xA9\xF0\x9D\x84\x9Ex");
  EXPECT_EQ(call->args, "{}");
  for (std::string message : {std::string("call\nd\n1\nx\n0\n2 \xC3\xA9\xF0\x9D\x84\x9E{}"),
                              std::string("call\nd\n1\nx\n0\n9 app_info"),
                              std::string("call\nd\n1\nx\n0\n1 \xED\xA0\x80{}")})
    EXPECT_EQ(read_page_call(message), std::nullopt)
        << "a length that ends inside a character or past the text, or a lone surrogate";
}

TEST(PageCall, ReadsTheGestureAndTheEndOfADocument) {
  auto plain = read_page_call("call\nd\n1\nx\n0\n10 menu.popup{}");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->gesture);
  auto clicked = read_page_call("call\nd\n1\nx\n1\n10 menu.popup{}");
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(clicked->gesture);
  auto end = read_page_call("end\nd\n0\nx");
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->document_end);
  EXPECT_FALSE(end->document_start);
  EXPECT_FALSE(end->top);
  for (std::string message : {std::string("end\nd\n1\nx\n"), std::string("end\nd\ntrue\nx"),
                              std::string("call\nd\n1\nx\ntrue\n1 a{}")})
    EXPECT_EQ(read_page_call(message), std::nullopt) << message;
}

TEST(PageCall, AnythingElseIsRefused) {
  std::string huge =
      "call\nd\n1\nnull\n0\n8 app_info" + std::string(qev::model::kMaxCallBytes, 'x');
  for (std::string message :
       {std::string(""), std::string("null"), std::string("42"),
        std::string(R"({"origin":"x","document":"d","top":true,"name":"app_info","args":"{}"})"),
        std::string("call\nd\n1\nx\n0"), std::string("call\nd\n1\nx"),
        std::string("call\n\n1\nx\n0\n1 a{}"), std::string("call\nd\n2\nx\n0\n1 a{}"),
        std::string("start\nd\n1"), std::string("begin\nd\n1\nx"),
        std::string("call\nd\n1\nx\n0\n0 {}"), std::string("call\nd\n1\nx\n0\napp_info{}"),
        std::string("call\nd\n1\nx\n0\n+8 app_info{}"),
        std::string("call\nd\n1\nx\n0\n-1 app_info{}"),
        std::string("call\nd\n1\nx\n0\n\"app_info\"\n{}"),
        std::string("Call\nd\n1\nx\n0\n8 app_info{}"), huge})
    EXPECT_EQ(read_page_call(message), std::nullopt) << message.substr(0, 80);
}

TEST(PageCall, AnswersCarryTheirKindAndValidJson) {
  EXPECT_EQ(qev::model::result_answer(R"({"ok":true})"), R"(1{"ok":true})");
  EXPECT_EQ(qev::model::rejection_answer("Command \"x\" not found"),
            R"(0"Command \"x\" not found")");
  EXPECT_EQ(qev::model::rejection_answer("bad \xff byte"), "0\"bad \xEF\xBF\xBD byte\"");
}

}  // namespace
