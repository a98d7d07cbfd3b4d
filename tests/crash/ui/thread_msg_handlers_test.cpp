/*
 * Checks the registry that hands out message numbers and passes messages sent to a per-thread
 * window on to the registered handlers. The window appears on demand and goes with the last
 * handler, so each test ends by removing what it added.
 */
#include "crash/ui/thread_msg_handlers.h"

#include <thread>

#include "platform/win/win_fixture.h"

namespace vt::crash {
namespace {

using namespace vt::win;

struct Heard {
  std::vector<UINT> messages;
};

// Adds to the answer instead of setting it, so the SendMessage result counts the handlers that
// ran: 100 means exactly one.
void Record(void* data, HWND, UINT m, WPARAM, LPARAM, LRESULT& answer) {
  static_cast<Heard*>(data)->messages.push_back(m);
  answer += 100;
}

using ThreadMsgHandlers = win::testing::WinTest;

TEST_F(ThreadMsgHandlers, NumbersFromWmUserAndDispatch) {
  Heard heard;
  // Message 0 asks for a free number, counted from WM_USER (1024).
  EXPECT_EQ(AddThreadMsgHandler(Record, 0, 0, &heard), 1024u);
  EXPECT_EQ(AddThreadMsgHandler(Record, 0, 0, &heard), 1025u);
  EXPECT_EQ(AddThreadMsgHandler(Record, 0x1A, 0, &heard), 0x1Au);
  EXPECT_EQ(AddThreadMsgHandler(Record, 0x1A, 0, &heard), 0u);  // the same entry again
  EXPECT_EQ(AddThreadMsgHandler(Record, 0x20, 0, &heard), 0x20u);
  HWND window = GetThreadMsgWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(SendMessage(window, 1025, 0, 0), 100);
  EXPECT_EQ(SendMessage(window, 0x1A, 0, 0), 100);
  SendMessage(window, 0x20, 0, 0);  // not a message the handlers are offered
  SendMessage(window, 1026, 0, 0);  // offered, but nobody registered it
  EXPECT_EQ(heard.messages, (std::vector<UINT>{1025, 0x1A}));
  DelThreadMsgHandler(Record, 1024, 0, &heard);
  EXPECT_EQ(AddThreadMsgHandler(Record, 0, 0, &heard), 1024u);  // free again
  // Message 0 removes every number held by this function and data; with no handler left the window
  // goes too.
  DelThreadMsgHandler(Record, 0, 0, &heard);  // every message
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(GetThreadMsgWindow(12345), nullptr);
}

TEST_F(ThreadMsgHandlers, ThreadedWorkersGetNoWindow) {
  HWND main_window = GetThreadMsgWindow();
  ASSERT_NE(main_window, nullptr);
  // Both variables start at values the worker must overwrite, so a null window and a zero number
  // are real answers.
  HWND seen = main_window;
  UINT number = 1;
  std::thread worker([&] {
    seen = GetThreadMsgWindow();
    number = AddThreadMsgHandler(Record, 0, 0, nullptr);
  });
  worker.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(number, 0u);
  Heard heard;
  ASSERT_EQ(AddThreadMsgHandler(Record, 0, 0, &heard), 1024u);
  DelThreadMsgHandler(Record, 0, 0, &heard);
  EXPECT_FALSE(IsWindow(main_window));
}

TEST_F(ThreadMsgHandlers, AWindowDestroyedUnderTheRegistryIsReplaced) {
  Heard heard;
  ASSERT_EQ(AddThreadMsgHandler(Record, 0, 0, &heard), 1024u);
  HWND old = GetThreadMsgWindow();
  DestroyWindow(old);
  HWND fresh = GetThreadMsgWindow();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  // Numbering starts again at 1024, so the registration made before the window was destroyed no
  // longer holds that number.
  EXPECT_EQ(AddThreadMsgHandler(Record, 0, 0, &heard), 1024u);
  EXPECT_EQ(SendMessage(fresh, 1024, 0, 0), 100);
  DelThreadMsgHandler(Record, 0, 0, &heard);
}

}  // namespace
}  // namespace vt::crash
