/*
 * Checks which exceptions the escaped-exception hook keeps and which go on, for calls sent from a
 * worker and for the loop. The fixture installs one hook that counts what it takes by origin; the
 * tests throw a std::runtime_error or a std::logic_error and compare the counts with what reached
 * the sender or the loop's handler.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "base/dispatcher.h"
#include "support/send_from_worker.h"

namespace vt::base {
namespace {

using test::SendFromWorker;

std::atomic<int> g_taken_loop{0}, g_taken_send{0};

// Takes every exception but std::logic_error, which goes on as before.
bool TakeAllButLogicErrors(const std::exception_ptr& error, EscapedFrom where) {
  // Rethrowing is how the type behind an exception_ptr is found; the empty catch-all lets other
  // types fall through to the counting below.
  try {
    std::rethrow_exception(error);
  } catch (const std::logic_error&) {
    return false;
  } catch (...) {
  }
  (where == EscapedFrom::kLoop ? g_taken_loop : g_taken_send).fetch_add(1);
  return true;
}

class EscapedExceptionThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    g_taken_loop = 0;
    g_taken_send = 0;
    SetEscapedExceptionHook(&TakeAllButLogicErrors);
  }
  // The last test's handler captures a local string by reference, so it must not stay installed
  // once that test is over.
  void TearDown() override {
    SetEscapedExceptionHook(nullptr);
    SetLoopExceptionHandler(nullptr);
  }
};

TEST_F(EscapedExceptionThreaded, ASentCallsExceptionTakenByTheHookNeverReachesTheSender) {
  Dispatcher d;
  EXPECT_EQ(SendFromWorker(d, [] { throw std::runtime_error("fault"); }), "nothing");
  EXPECT_EQ(g_taken_send, 1);
}

TEST_F(EscapedExceptionThreaded, AnExceptionTheHookDeclinesGoesBackToTheSender) {
  Dispatcher d;
  EXPECT_EQ(SendFromWorker(d, [] { throw std::logic_error("abort"); }), "abort");
  EXPECT_EQ(g_taken_send, 0);
}

TEST_F(EscapedExceptionThreaded, TheHookTakesLoopExceptionsBeforeTheLoopsHandler) {
  std::string handled;
  SetLoopExceptionHandler([&](const std::exception_ptr&) { handled += "handler;"; });
  HandleLoopException(std::make_exception_ptr(std::runtime_error("x")));
  HandleLoopException(std::make_exception_ptr(std::logic_error("y")));
  EXPECT_EQ(g_taken_loop, 1);
  EXPECT_EQ(handled, "handler;");
}

}  // namespace
}  // namespace vt::base
