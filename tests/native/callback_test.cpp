// Callback: each form it holds, copies that call the same function with the
// same captures, and the empty callback.
#include <gtest/gtest.h>

#include "zelkor-rt/base/callback.h"

using namespace zelkor;

namespace {

int twice(int x) { return 2 * x; }

struct Counter {
  int total = 0;
};

// Returns the running total, not just x, so a result shows every earlier call on the same counter.
int add_to(Counter* counter, int x) {
  counter->total += x;
  return counter->total;
}

}  // namespace

TEST(Callback, EachFormCallsItsFunction) {
  Counter counter;
  int offset = 100;
  struct Case {
    const char* what;
    Callback<int(int)> callback;
    int argument;
    int result;
  } cases[] = {
      {"a plain function", twice, 21, 42},
      {"a captureless lambda", [](int x) { return x - 1; }, 5, 4},
      {"a function with a context", Callback<int(int)>::bind(add_to, &counter), 7, 7},
      {"a lambda with captures", [&counter, offset](int x) { return counter.total + offset + x; }, 1, 108},
  };
  // Order matters: the bound call first raises the total from 0 to 7, and the last lambda, holding
  // counter by reference, then returns 7 + 100 + 1 = 108.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stops the test here, since calling an empty callback would kill the process.
    ASSERT_TRUE(c.callback);
    EXPECT_EQ(c.callback(c.argument), c.result);
  }
  EXPECT_EQ(counter.total, 7);  // the bound call reached the counter itself
}

TEST(Callback, ACopyCallsTheSameFunctionWithTheSameCaptures) {
  Counter counter;
  Callback<int(int)> first = Callback<int(int)>::bind(add_to, &counter);
  Callback<int(int)> second = first;
  Callback<int(int)> third;
  third = second;
  // All three hold the same counter pointer, so the total runs 1, 3, 6; a separate counter for
  // third would give 3.
  first(1);
  second(2);
  EXPECT_EQ(third(3), 6);
  EXPECT_EQ(counter.total, 6);
}

TEST(Callback, ReferencesArePassedThrough) {
  Callback<void(int&)> bump = [](int& x) { x += 5; };
  int value = 1;
  // Passing a copy along the way would leave value at 1.
  bump(value);
  EXPECT_EQ(value, 6);
}

TEST(Callback, AnEmptyCallbackIsFalseAndFatalToCall) {
  Callback<int(int)> empty;
  EXPECT_FALSE(empty);
  // The call dies in a child process, so the test run goes on.
  EXPECT_DEATH(empty(1), "");
}
