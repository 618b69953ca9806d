#include "model/dialog_request.hpp"

#include <gtest/gtest.h>

namespace {

using qev::model::read_dialog_request;

TEST(DialogRequest, ReadsMessageAndTitle) {
  auto request = read_dialog_request(R"({"message":"Replace it?","options":{"title":"Update"}})");
  EXPECT_EQ(request.message, "Replace it?");
  EXPECT_EQ(request.title, "Update");
}

TEST(DialogRequest, WhatIsNotTextIsLeftOut) {
  struct Case {
    const char* args;
    const char* message;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {R"({"message":null,"options":{}})", "", std::nullopt},
      {R"({"message":42,"options":{"title":7}})", "", std::nullopt},
      {R"({"options":"Update"})", "", std::nullopt},
      {R"({"options":{"title":""}})", "", std::string()},
      {R"(["message"])", "", std::nullopt},
      {"not json", "", std::nullopt},
      {"", "", std::nullopt},
      {R"({"message":"Hi","options":null})", "Hi", std::nullopt},
  };
  for (const auto& c : cases) {
    auto request = read_dialog_request(c.args);
    EXPECT_EQ(request.message, c.message) << c.args;
    EXPECT_EQ(request.title, c.title) << c.args;
  }
}

}  // namespace
