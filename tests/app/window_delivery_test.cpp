/*
 * Checks how requests from other programs reach the main window. Receive only takes a request in;
 * it is handed on when the main dispatcher runs and a window is attached, as a WM_COPYDATA message
 * or an activation. The fixture installs a headless window system, its windows record what they
 * get, and Run lets the dispatcher work. The last test checks by itself how copied bytes are
 * turned into text.
 */
#include "app/window_delivery.h"

#include <gtest/gtest.h>

#include "app/program_start.h"
#include "app/system_start_platform.h"
#include "base/dispatcher.h"
#include "base/temp_dir.h"
#include "platform/shell/runtime_folder.h"
#include "platform/shell/window_registry.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"

namespace vt::app {
namespace {

using shell::RequestKind;
using shell::WindowRequest;

// Keeps the raw bytes beside the text read from them, so a comparison also notices a terminator
// lost on the way.
struct CopyData {
  uintptr_t data;
  std::string bytes;
  base::String text;
  friend bool operator==(const CopyData&, const CopyData&) = default;
};

class Delivery : public ::testing::Test {
 protected:
  void SetUp() override { hb_ = &win::HeadlessBackend::Install(); }
  // Work still waiting in the dispatcher is run here, so it cannot leak into the next test.
  void TearDown() override {
    win::ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
  }
  // A main window that records the WM_COPYDATA it gets, copying only the bytes it was given.
  win::HWND MakeWindow() {
    return win::CreateWindowEx(
        0, kMainWindowTitle, win::WS_POPUP, 10, 10, 200, 100, nullptr,
        [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
          if (m != win::WM_COPYDATA) return win::DefWindowProc(h, m, w, l);
          auto* d = reinterpret_cast<const win::COPYDATASTRUCT*>(l);
          // The sender's memory is valid only while the message is handled, so the bytes are
          // copied at once.
          got_.push_back({d->dwData, std::string(static_cast<const char*>(d->lpData), d->cbData),
                          CopyDataText(*d)});
          return win::LRESULT{1};
        });
  }
  void Run() { base::Dispatcher::Main().ProcessMessages(); }

  win::HeadlessBackend* hb_ = nullptr;
  std::vector<CopyData> got_;
};

// Low byte first: u"b" followed by a NUL becomes 62 00 00 00.
std::string Utf16Bytes(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST_F(Delivery, RequestsWaitForTheWindowAndArriveInOrder) {
  WindowDelivery delivery;
  delivery.Receive(WindowRequest{RequestKind::CopyData, 1, Utf16Bytes(u"first")});
  delivery.Receive(WindowRequest{RequestKind::CopyData, 2, Utf16Bytes(std::u16string(u"b\0", 2))});
  // Running the dispatcher with no window attached must not lose the two waiting requests.
  Run();
  win::HWND hwnd = MakeWindow();
  delivery.Attach(hwnd);
  EXPECT_TRUE(got_.empty());  // the caller finishes setting the window up first
  // Comes in after the attachment but before the first two are delivered, and must still arrive
  // last.
  delivery.Receive(WindowRequest{RequestKind::CopyData, 3, ""});
  Run();
  const std::vector<CopyData> expected = {{1, Utf16Bytes(u"first"), u"first"},
                                          {2, Utf16Bytes(std::u16string(u"b\0", 2)), u"b"},
                                          {3, "", u""}};
  EXPECT_EQ(got_, expected);
}

TEST_F(Delivery, AnActivationShowsRaisesAndFocusesTheWindow) {
  // This window is in front at first, so the other one has to be raised and not merely shown.
  win::HWND other = MakeWindow();
  win::ShowWindow(other, win::SW_SHOWNORMAL);
  win::HWND hwnd = MakeWindow();
  WindowDelivery delivery;
  delivery.Attach(hwnd);
  delivery.Receive(WindowRequest{RequestKind::Activate, 0, {}});
  Run();
  EXPECT_TRUE(win::IsWindowVisible(hwnd));
  EXPECT_EQ(win::GetForegroundWindow(), hwnd);
  EXPECT_EQ(win::EnumWindows().front(), hwnd);
  // Raising must not leave the window above other programs' windows for good.
  EXPECT_FALSE(win::GetWindowLongPtr(hwnd, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
  win::ShowWindow(hwnd, win::SW_MINIMIZE);
  delivery.Receive(WindowRequest{RequestKind::Activate, 0, {}});
  Run();
  EXPECT_FALSE(win::IsIconic(hwnd));
}

TEST_F(Delivery, NothingReachesAWindowThatIsGone) {
  win::HWND hwnd = MakeWindow();
  WindowDelivery delivery;
  delivery.Attach(hwnd);
  // The window goes while still attached, so the delivery has to notice that its handle is dead.
  win::DestroyWindow(hwnd);
  delivery.Receive(WindowRequest{RequestKind::CopyData, 1, Utf16Bytes(u"x")});
  delivery.Receive(WindowRequest{RequestKind::Activate, 0, {}});
  Run();
  EXPECT_TRUE(got_.empty());
}

TEST_F(Delivery, ThreadedKeywordFromAnotherProgramReachesTheAttachedWindow) {
  test::TempDir folder;
  // A folder of its own keeps the claim apart from a copy of the program that is really running.
  shell::SetRuntimeRoot(folder.Path().string());
  SystemStartPlatform platform;
  WindowDelivery delivery;
  auto claim = platform.ClaimMainWindow(delivery);
  ASSERT_TRUE(claim);
  // The first claim is still held, so a second one is refused.
  EXPECT_FALSE(platform.ClaimMainWindow(delivery));
  shell::WindowName name{kMainWindowClass, kMainWindowTitle};
  std::string keyword = Utf16Bytes(std::u16string(u"*.txt\0", 6));
  // The request is accepted although no window exists yet; it waits in the delivery until one is
  // attached.
  EXPECT_TRUE(shell::SendWindowRequest(name, WindowRequest{RequestKind::CopyData, 9, keyword}));
  Run();
  delivery.Attach(MakeWindow());
  Run();
  EXPECT_EQ(got_, (std::vector<CopyData>{{9, keyword, u"*.txt"}}));
  // The claim is given up while its folder is still the runtime root.
  claim.reset();
  shell::SetRuntimeRoot("");
}

TEST(CopyDataText, ReadsNoFurtherThanTheGivenLength) {
  struct Case {
    const char* label;
    std::string bytes;
    win::DWORD length;
    base::String expected;
  };
  const std::string abc = Utf16Bytes(std::u16string(u"abc\0def", 7));
  // Length 4 covers two whole characters. Length 5 adds half of a third, which is dropped, and
  // length 1 holds no whole character. The surrogate pair needs all four bytes for its one symbol.
  const Case cases[] = {
      {"up to the NUL", abc, static_cast<win::DWORD>(abc.size()), u"abc"},
      {"no NUL within the length", abc, 4, u"ab"},
      {"an odd length", abc, 5, u"ab"},
      {"one byte", abc, 1, u""},
      {"no bytes", abc, 0, u""},
      {"a surrogate pair", Utf16Bytes(u"\U0001F600"), 4, u"\U0001F600"},
  };
  for (const Case& c : cases) {
    // The bytes end exactly where the sender said, so a read past them is seen by ASan.
    std::vector<char> exact(c.bytes.begin(), c.bytes.begin() + c.length);
    win::COPYDATASTRUCT d{0, c.length, exact.empty() ? nullptr : exact.data()};
    EXPECT_EQ(CopyDataText(d), c.expected) << c.label;
  }
  // A null pointer gives empty text whatever length comes with it.
  EXPECT_EQ(CopyDataText(win::COPYDATASTRUCT{0, 100, nullptr}), u"");
}

}  // namespace
}  // namespace vt::app
