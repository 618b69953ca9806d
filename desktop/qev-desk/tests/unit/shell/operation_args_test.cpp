/*
 * Tests how OperationArgs parses a JSON argument text and reads typed fields from it. Every read
 * either returns the value or throws an OperationError whose message names the argument and the
 * expected kind. The refusal helper turns each read into either that message or "accepted", so
 * every case is checked as one string.
 */
#include "shell/operations/operation_args.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace qev {
namespace {

using shell::OperationArgs;
using shell::OperationError;

// Runs one read and returns the OperationError message, or "accepted" if the read returned
// normally. Any other exception type is not caught and passes out to the test.
std::string refusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const OperationError& error) {
    return error.what();
  }
  return "accepted";
}

// One object serves every read. "n" (2.5) is a number but not whole, and "big" (1e300) is whole
// but far outside 0..10, so integer() refuses both with the same range message. "none" is JSON
// null: optional reads treat it as absent, while text() refuses it as missing.
TEST(OperationArgs, ReadsWhatIsThereAndNamesWhatIsWrong) {
  OperationArgs args(
      R"({"text":"a","n":2.5,"whole":7,"big":1e300,"flag":true,"list":["x","y"],"none":null,"rid":3})");
  EXPECT_EQ(args.text("text"), "a");
  EXPECT_EQ(args.number("n"), 2.5);
  EXPECT_EQ(args.integer("whole", 0, 10), 7);
  EXPECT_TRUE(args.boolean("flag"));
  EXPECT_EQ(args.texts("list"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(args.resource(), 3u);
  EXPECT_EQ(args.optional_text("none"), std::nullopt) << "null reads as absent";
  EXPECT_EQ(args.optional_boolean("missing"), std::nullopt);

  struct Case {
    std::function<void()> read;
    std::string message;
  };
  for (const Case& c : {
           Case{[&] { args.text("missing"); }, "Missing argument `missing`"},
           Case{[&] { args.text("none"); }, "Missing argument `none`"},
           Case{[&] { args.text("n"); }, "Invalid argument `n`: expected a string"},
           Case{[&] { args.number("text"); }, "Invalid argument `text`: expected a number"},
           Case{[&] { args.integer("n", 0, 10); },
                "Invalid argument `n`: expected a whole number from 0 to 10"},
           Case{[&] { args.integer("big", 0, 10); },
                "Invalid argument `big`: expected a whole number from 0 to 10"},
           Case{[&] { args.boolean("whole"); }, "Invalid argument `whole`: expected true or false"},
           Case{[&] { args.texts("text"); },
                "Invalid argument `text`: expected an array of strings"},
           Case{[&] { OperationArgs(R"({"list":["x",1]})").texts("list"); },
                "Invalid argument `list`: expected an array of strings"},
           Case{[&] { OperationArgs(R"({"rid":0})").resource(); },
                "Invalid argument `rid`: expected a whole number from 1 to 4294967295"},
           Case{[&] { OperationArgs(R"({"rid":-1})").resource(); },
                "Invalid argument `rid`: expected a whole number from 1 to 4294967295"},
       })
    EXPECT_EQ(refusal(c.read), c.message);
}

// An empty text is accepted as an empty argument list. Anything that is not a JSON object is
// refused with one message, including arrays, scalars, JSON null and a truncated object "{".
TEST(OperationArgs, OnlyAnObjectOrNothingIsAnArgumentList) {
  EXPECT_EQ(refusal([] { OperationArgs(""); }), "accepted");
  for (auto text : {"[]", "3", "\"x\"", "{", "null"})
    EXPECT_EQ(refusal([&] { OperationArgs{text}; }), "Invalid arguments: expected a JSON object")
        << text;
}

}  // namespace
}  // namespace qev
