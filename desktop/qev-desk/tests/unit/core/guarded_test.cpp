/*
 * Checks that Guarded runs a function on its value under the lock and hands back its result, and
 * that a throw inside marks it broken, after which calls give nothing.
 */
#include "core/guarded.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(Guarded, ReadsAndWritesUnderTheLock) {
  qev::Guarded<std::string> value{"a"};
  EXPECT_TRUE(value.with([](std::string& s) { s += "b"; }));
  EXPECT_EQ(value.with([](std::string& s) { return s; }), std::optional<std::string>("ab"));
  EXPECT_FALSE(value.broken());
}

TEST(Guarded, AThrowInsideBreaksTheLockForGood) {
  qev::Guarded<int> value{1};
  EXPECT_THROW(value.with([](int& v) {
    v = 2;
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_TRUE(value.broken());
  EXPECT_FALSE(value.with([](int& v) { v = 3; }));
  EXPECT_EQ(value.with([](int& v) { return v; }), std::nullopt);
}

}  // namespace
