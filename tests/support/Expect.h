// Assertions that check a failure's sort and its whole content at once.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Failure.h"

namespace quibbet::testing {

inline ::testing::AssertionResult throwsProgramError(const std::function<void()>& f,
                                                     const std::string& message) {
  try {
    f();
  } catch (const ProgramError& e) {
    if (e.message() == message) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "program error \"" << e.message() << "\"";
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "other failure: " << e.what();
  }
  return ::testing::AssertionFailure() << "nothing thrown";
}

// Compares the whole rendering, "file: operation: kind (detail)".
inline ::testing::AssertionResult throwsIOError(const std::function<void()>& f,
                                                const std::string& rendering) {
  try {
    f();
  } catch (const IOError& e) {
    if (e.what() == rendering) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "I/O error \"" << e.what() << "\"";
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "other failure: " << e.what();
  }
  return ::testing::AssertionFailure() << "nothing thrown";
}

// strerror's text, as the rendering shows it in parentheses.
std::string errnoText(int errnum);

}  // namespace quibbet::testing
