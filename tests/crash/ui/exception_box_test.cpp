#include "crash/ui/exception_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/dispatcher.h"
#include "crash/ui/box_colors.h"
#include "platform/gdi/system.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/win_constants.h"
#include "support/fixed_text_environment.h"

namespace vt::crash {
namespace {

using namespace vt::win;

class ExceptionBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { hb_ = &HeadlessBackend::Install(); }
  void TearDown() override {
    box_.reset();
    ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
  }

  static BoxRequest Request() {
    BoxRequest r;
    r.facts.visible_setting = {true, true, true, true, true, true, true};
    r.facts.focused_button = kBtnSend;
    r.title = u"velltarvik";
    r.message = u"An error occurred in the application.";
    r.exception_message = u"Access violation";
    r.captions = {u"send bug report", u"save bug report", u"print bug report", u"show bug report",
                  u"continue application", u"restart application", u"close application"};
    r.report.header = {{u"date/time", u"2026-12-12"}, {u"exception message", u"Access violation"}};
    r.report.sections = {{u"main thread ($1)", u"0000000000401a2c +1c velltarvik main.cpp 12 +1 main"},
                         {u"cpu registers", u"rax = 0000000000000001\r\nrbx = 0000000000000002"}};
    r.bug_report = u"the whole report";
    return r;
  }

  void Open(BoxRequest r) {
    box_ = std::make_unique<ExceptionBox>(std::move(r), [this](BoxAction a) { actions_.push_back(a); });
    Settle();
  }
  void Settle() {
    UpdateWindow(box_->Window());
    ProcessPendingMessages();
  }
  // The box's picture at a client point, as 0x00RRGGBB.
  uint32_t Pixel(int x, int y) {
    Settle();
    POINT p{x, y};
    ClientToScreen(box_->Window(), &p);
    RECT w;
    GetWindowRect(box_->Window(), &w);
    return hb_->Native(box_->Window())->image.Pixel(p.x - w.left, p.y - w.top) & 0xFFFFFF;
  }
  static uint32_t Rgb(gdi::ColorRef c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }
  gdi::Rect ClientRectOf(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    POINT p{r.left, r.top};
    ScreenToClient(box_->Window(), &p);
    return gdi::Rect{p.x, p.y, p.x + r.Width(), p.y + r.Height()};
  }

  HeadlessBackend* hb_ = nullptr;
  std::unique_ptr<ExceptionBox> box_;
  std::vector<BoxAction> actions_;
};

TEST_F(ExceptionBoxTest, ButtonsStandWhereTheLayoutPutsThem) {
  Open(Request());
  RECT client;
  GetClientRect(box_->Window(), &client);
  EXPECT_EQ(client.Width(), box_->Layout().client.cx);
  EXPECT_EQ(client.Height(), box_->Layout().client.cy);
  for (int b = 0; b < kBtnCount; ++b) EXPECT_EQ(ClientRectOf(box_->Button(b)), box_->Layout().buttons[b]) << b;
  EXPECT_TRUE(box_->Layout().column);
  EXPECT_EQ(GetFocus(), box_->Button(kBtnSend));
}

TEST_F(ExceptionBoxTest, FlatButtonsAreShadedAndTheFocusedOneIsDark) {
  Open(Request());
  const gdi::Rect save = box_->Layout().buttons[kBtnSave];
  const gdi::Rect send = box_->Layout().buttons[kBtnSend];
  const gdi::ColorRef face = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  // A probe at the right end of each face, clear of picture and caption.
  EXPECT_EQ(Pixel(save.right - 2, save.top + 2), Rgb(ShadeColor(face, kButtonShade, false, 32)));
  EXPECT_EQ(Pixel(send.right - 2, send.top + 2), Rgb(gdi::GetSysColor(gdi::COLOR_3DDKSHADOW)));
  // The picture is blended in at (3, 3): the save glyph's frame is not the face colour.
  bool drawn = false;
  for (int y = 3; y < 19; ++y)
    for (int x = 3; x < 19; ++x)
      drawn = drawn || Pixel(save.left + x, save.top + y) != Rgb(ShadeColor(face, kButtonShade, false, 32));
  EXPECT_TRUE(drawn);
}

TEST_F(ExceptionBoxTest, CloseRequestAndButtonsRouteTheirActions) {
  BoxRequest r = Request();
  r.facts.can_continue = false;
  r.facts.focused_button = kBtnSend;
  Open(r);
  EXPECT_FALSE(IsWindowEnabled(box_->Button(kBtnContinue)));
  SendMessage(box_->Window(), WM_CLOSE, 0, 0);
  ASSERT_EQ(actions_.size(), 1u);
  EXPECT_EQ(actions_[0], BoxAction::kClose);

  actions_.clear();
  box_.reset();
  Open(Request());
  SendMessage(box_->Button(kBtnSave), BM_CLICK, 0, 0);
  ProcessPendingMessages();
  SendMessage(box_->Button(kBtnRestart), BM_CLICK, 0, 0);
  ProcessPendingMessages();
  EXPECT_EQ(actions_, (std::vector<BoxAction>{BoxAction::kSave, BoxAction::kRestart}));
}

TEST_F(ExceptionBoxTest, EscapeClosesAndCtrlCCopiesTheExceptionMessageOrTheReport) {
  const std::pair<bool, const char16_t*> cases[] = {
      {false, u"Access violation"},  // the exception's own message, not the box's text
      {true, u"the whole report"},   // with the report shown at once
  };
  for (const auto& [auto_show, copied] : cases) {
    BoxRequest r = Request();
    r.facts.auto_show_bug_rep = auto_show;
    actions_.clear();
    box_.reset();
    Open(r);
    SetPreDispatchHook([this](MSG& m) { return box_->PreTranslate(m); });
    hb_->KeyDown(VK_CONTROL);
    hb_->KeyDown('C');
    hb_->KeyUp('C');
    hb_->KeyUp(VK_CONTROL);
    ProcessPendingMessages();
    EXPECT_EQ(GetClipboardText(), copied);
    hb_->KeyDown(VK_ESCAPE);
    hb_->KeyUp(VK_ESCAPE);
    ProcessPendingMessages();
    ASSERT_EQ(actions_.size(), 1u);
    EXPECT_EQ(actions_[0], BoxAction::kContinue);  // continuable, Continue shown
    SetPreDispatchHook(nullptr);
  }
}

TEST_F(ExceptionBoxTest, CountdownMovesTheMarkerAndClicksItsButton) {
  BoxRequest r = Request();
  r.facts.auto_close = true;
  r.auto_delay = 2;
  Open(r);
  EXPECT_EQ(GetFocus(), box_->Button(kBtnClose));
  hb_->AdvanceTime(1000);
  ProcessPendingMessages();
  const int half = box_->CountdownPosition();
  const int width = box_->Layout().buttons[kBtnClose].Width();
  EXPECT_NEAR(half, width / 2, 1);
  EXPECT_TRUE(actions_.empty());
  for (int i = 0; i < 20 && actions_.empty(); ++i) {
    hb_->AdvanceTime(100);
    ProcessPendingMessages();
  }
  ASSERT_EQ(actions_.size(), 1u);
  EXPECT_EQ(actions_[0], BoxAction::kClose);
}

TEST_F(ExceptionBoxTest, MovingTheFocusStopsTheCountdown) {
  BoxRequest r = Request();
  r.facts.auto_close = true;
  r.auto_delay = 1;
  Open(r);
  SetFocus(box_->Button(kBtnSave));
  ProcessPendingMessages();
  hb_->AdvanceTime(3000);
  ProcessPendingMessages();
  EXPECT_TRUE(actions_.empty());
  EXPECT_EQ(box_->CountdownPosition(), -1);
}

TEST_F(ExceptionBoxTest, OpenReportShowsTabsAndFollowsTheReport) {
  BoxRequest r = Request();
  r.facts.auto_show_bug_rep = true;
  Open(r);
  ASSERT_TRUE(box_->Tabs());
  EXPECT_EQ(SendMessage(box_->Tabs(), TCM_GETITEMCOUNT, 0, 0), 3);  // general, call stack, cpu regs
  EXPECT_EQ(box_->Button(kBtnShow), nullptr);
  EXPECT_EQ(box_->ViewContent().columns.size(), 2u);  // the header
  EXPECT_EQ(box_->Rebuilds(), 1);
  box_->UpdateReport(r.report, r.bug_report);  // the same text: nothing is built again
  Settle();
  EXPECT_EQ(box_->Rebuilds(), 1);
  ReportParts grown = r.report;
  grown.header.push_back({u"callstack crc", u"12345678"});
  box_->UpdateReport(grown, r.bug_report);
  Settle();
  EXPECT_EQ(box_->Rebuilds(), 2);
  EXPECT_EQ(box_->ViewContent().items.size(), 3u);
}

TEST_F(ExceptionBoxTest, WideningMovesTheRightButtonsAndTheTabs) {
  BoxRequest r = Request();
  r.facts.auto_show_bug_rep = true;
  Open(r);
  const gdi::Rect before = ClientRectOf(box_->Button(kBtnClose));
  const gdi::Rect send_before = ClientRectOf(box_->Button(kBtnSend));
  const gdi::Rect tabs_before = ClientRectOf(box_->Tabs());
  RECT w;
  GetWindowRect(box_->Window(), &w);
  MoveWindow(box_->Window(), w.left, w.top, w.Width() + 40, w.Height() + 30, TRUE);
  Settle();
  EXPECT_EQ(ClientRectOf(box_->Button(kBtnClose)), before.Offset(40, 0));
  EXPECT_EQ(ClientRectOf(box_->Button(kBtnSend)), send_before);
  EXPECT_EQ(ClientRectOf(box_->Tabs()).Width(), tabs_before.Width() + 40);
  EXPECT_EQ(ClientRectOf(box_->Tabs()).Height(), tabs_before.Height() + 30);
  MINMAXINFO info{};
  SendMessage(box_->Window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, w.Width());
  EXPECT_EQ(info.ptMinTrackSize.y, w.Height());
}

TEST_F(ExceptionBoxTest, TheLinkTurnsHotUnderThePointerAndAsksForItsPage) {
  Open(Request());
  RECT client;
  GetClientRect(box_->Window(), &client);
  // The link's text ends 15 pixels from the right edge, in the row at the link's y.
  POINT over{client.right - 20, box_->Layout().link_y + 5};
  ClientToScreen(box_->Window(), &over);
  hb_->MoveMouse(over.x, over.y);
  ProcessPendingMessages();
  EXPECT_TRUE(box_->LinkHot());
  EXPECT_EQ(hb_->CursorShown(), IDC_HAND);
  hb_->Click(over.x, over.y);
  ProcessPendingMessages();
  EXPECT_EQ(actions_, std::vector<BoxAction>{BoxAction::kOpenLink});
  POINT away{10, box_->Layout().link_y + 5};
  ClientToScreen(box_->Window(), &away);
  hb_->MoveMouse(away.x, away.y);
  ProcessPendingMessages();
  EXPECT_FALSE(box_->LinkHot());
  hb_->Click(away.x, away.y);
  ProcessPendingMessages();
  EXPECT_EQ(actions_.size(), 1u);  // beside the link a click asks for nothing
}

// As a dialog: the focus given to the box goes to its focused button, and after another window
// had the activation it comes back to the control that had it.
TEST_F(ExceptionBoxTest, TheFocusComesBackToItsControl) {
  Open(Request());
  SetFocus(box_->Window());
  EXPECT_EQ(GetFocus(), box_->Button(kBtnSend));
  SetFocus(box_->Button(kBtnRestart));
  HWND other = CreateWindowEx(0, std::u16string(u"other"), WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                              DefWindowProc);
  SetForegroundWindow(other);
  ProcessPendingMessages();
  EXPECT_NE(GetFocus(), box_->Button(kBtnRestart));
  SetForegroundWindow(box_->Window());
  ProcessPendingMessages();
  EXPECT_EQ(GetFocus(), box_->Button(kBtnRestart));
  DestroyWindow(other);
}

TEST_F(ExceptionBoxTest, MessageBoxModeHasPlainOkAndDetails) {
  BoxRequest r = Request();
  r.facts.mode = BoxMode::kMessageWithDetails;
  r.captions[kBtnContinue] = u"OK";
  r.captions[kBtnShow] = u"Details";
  Open(r);
  EXPECT_TRUE(box_->Button(kBtnContinue));
  EXPECT_TRUE(box_->Button(kBtnShow));
  EXPECT_FALSE(box_->Button(kBtnSend));
  EXPECT_EQ(GetFocus(), box_->Button(kBtnContinue));
  SendMessage(box_->Button(kBtnShow), BM_CLICK, 0, 0);
  ProcessPendingMessages();
  ASSERT_EQ(actions_.size(), 1u);
  EXPECT_EQ(actions_[0], BoxAction::kShowReport);
}

}  // namespace
}  // namespace vt::crash
