/*
 * Tests Result: a Failure stays an error even when it holds the same type as the value, value()
 * and error() throw bad_variant_access on the wrong side, a move-only value moves out of an rvalue
 * Result, and Result<void> has nothing to carry beyond ok or its error.
 */
#include "core/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "core/sys_error.hpp"

namespace {

using qev::Failure;
using qev::Result;

Result<std::string> echo_or_refuse(bool refuse, std::string text) {
  // Only the Failure wrapper marks this string as the error; returned bare, the same std::string
  // becomes the value.
  if (refuse) return Failure{text};
  return text;
}

TEST(Result, AStringValueAndAStringReasonStayApart) {
  auto value = echo_or_refuse(false, "same words");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, "same words");
  EXPECT_THROW((void)value.error(), std::bad_variant_access);

  auto failure = echo_or_refuse(true, "same words");
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error(), "same words");
  EXPECT_THROW((void)failure.value(), std::bad_variant_access);
}

TEST(Result, AMoveOnlyValueMovesOut) {
  Result<std::unique_ptr<int>, qev::SysError> made = std::make_unique<int>(7);
  // value() on an rvalue hands over the unique_ptr instead of copying it.
  std::unique_ptr<int> taken = std::move(made).value();
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, 7);
}

TEST(Result, NothingToCarryStillSaysWhy) {
  Result<void> done;
  EXPECT_TRUE(done.ok());

  Result<void, qev::SysError> refused = Failure{qev::SysError{2}};
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, 2);
}

}  // namespace
