// Runs a check in a new copy of the test program, for state that game B
// reads once per process (environment switches, tables that only grow).
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <unistd.h>
#include <utility>

typedef std::initializer_list<std::pair<const char*, const char*>> FreshEnv;


// Sets env (a null value unsets), runs body, and passes when body's checks
// all held.
inline void in_fresh_process(FreshEnv env, const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The failed checks are written to standard error, which the parent
        // shows when the child fails.
        ::testing::TestPartResultArray results;
        bool failed = false;
        {
          ::testing::ScopedFakeTestPartResultReporter keep(
              ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
          for (const auto& kv : env) kv.second ? setenv(kv.first, kv.second, 1) : unsetenv(kv.first);
          body();
        }
        for (int i = 0; i < results.size(); ++i) {
          const ::testing::TestPartResult& r = results.GetTestPartResult(i);
          if (!r.failed()) continue;
          failed = true;
          fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
        }
        if (failed || ::testing::Test::HasFailure()) {
          fflush(stdout);
          fprintf(stderr, "checks failed in the fresh process\n");
          _exit(1);
        }
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Expects body to end the program with the status and a message matching
// pattern on standard error.
inline void expect_exit_status(FreshEnv env, const std::function<void()>& body, int status, const char* pattern) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (const auto& kv : env) kv.second ? setenv(kv.first, kv.second, 1) : unsetenv(kv.first);
        body();
        _exit(0);
      },
      ::testing::ExitedWithCode(status), pattern);
}

inline void expect_fatal(FreshEnv env, const std::function<void()>& body, const char* pattern) {
  expect_exit_status(env, body, 1, pattern);
}
