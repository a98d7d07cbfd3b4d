#include "ui/skin/nc_paintor.h"

#include "platform/win/window.h"
#include "ui/skin/menu_fixture.h"

namespace vt::skin::test {
namespace {

using namespace classlib;
using namespace win;
using E = TVellNcBtnEnum;

// A sizeable form at (100, 100) of 300 x 200 with a painter on a resource of caption height 30
// and 3-pixel borders (the dialog-frame width here: composition is off). Caption buttons are
// 3 frames of 15 x 12, the logo 16 x 16. Once painted, the window is 300 x 197: the client
// keeps the 284 x 161 that the system frame gave it in height.
class NcPaintorTest : public classlib::testing::ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    form_ = new TForm(app_);
    form_->SetBounds(100, 100, 300, 200);
    res_ = NewResource(30);
    painter_ = new TVellNcPaintor(form_);
    painter_->SetShowBtns({E::vnbLogo, E::vnbMenu, E::vnbMinimize, E::vnbMaximize, E::vnbClose});
    painter_->SetResource(res_);
    form_->Show();  // a hidden window's frame is drawn as it shows
  }
  TVellNcResource* NewResource(int caption_height) {
    auto* res = new TVellNcResource(app_);
    res->FormCaption()->Height = caption_height;
    res->FormCaption()->SetColorBkgr(0x00403020);
    res->FormBorder()->SetColorBkgr(0x00605040);
    for (E e : {E::vnbMenu, E::vnbMinimize, E::vnbMaximize, E::vnbClose})
      res->Button(e)->SetImgBtn(Strip(3, 15, 12).get());
    res->BtnMaximize()->SetImgRestore(Solid(45, 12, Px{90, 90, 90, 255}).get());
    res->FormLogo()->SetImgBtn(Strip(3, 16, 16).get());
    res->Button(E::vnbClose)->Hint = u"Close";
    res->Loaded();
    return res;
  }
  HWND H() { return form_->Handle(); }
  // A point of the window, in window coordinates, as the screen point lParam.
  LPARAM At(int x, int y) {
    RECT w;
    GetWindowRect(H(), &w);
    return MAKELPARAM(w.left + x, w.top + y);
  }
  LRESULT Hit(int x, int y) { return SendMessage(H(), WM_NCHITTEST, 0, At(x, y)); }
  void Paint() { SendMessage(H(), WM_NCPAINT, 1, 0); }

  TForm* form_ = nullptr;
  TVellNcResource* res_ = nullptr;
  TVellNcPaintor* painter_ = nullptr;
};

TEST_F(NcPaintorTest, TheFrameRectangleTakesCaptionAndBorders) {
  struct Case {
    bool caption, border;
    RECT client;
  };
  for (const Case& c :
       {Case{true, true, {3, 33, 297, 197}}, Case{false, true, {3, 3, 297, 197}},
        Case{true, false, {0, 30, 300, 200}}, Case{false, false, {0, 0, 300, 200}}}) {
    painter_->ShowCaption = c.caption, painter_->ShowBorder = c.border;
    NCCALCSIZE_PARAMS p;
    p.rgrc[0] = RECT{0, 0, 300, 200};
    EXPECT_EQ(SendMessage(H(), WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p)), 0);
    EXPECT_EQ(p.rgrc[0], c.client) << c.caption << c.border;
    EXPECT_EQ(painter_->FrameWidths(), (c.border ? Rect{3, 3, 3, 3} : Rect{}));
  }
}

TEST_F(NcPaintorTest, AttachingKeepsTheClientHeightAndDropsTheSystemCaption) {
  EXPECT_TRUE(painter_->Hooked());
  EXPECT_EQ(form_->ClientHeight(), 161);
  EXPECT_EQ(form_->Height(), 197);
  const DWORD style = static_cast<DWORD>(GetWindowLong(H(), GWL_STYLE));
  EXPECT_EQ(style & WS_CAPTION, 0u);
  EXPECT_NE(style & WS_THICKFRAME, 0u);
  EXPECT_NE(style & WS_MAXIMIZEBOX, 0u);
  painter_->SetResizeable(false);
  EXPECT_EQ(GetWindowLong(H(), GWL_STYLE) & WS_MAXIMIZEBOX, 0);
}

// A later restyle (a new resource with a taller caption, a resizable change) grows or shrinks
// the window by what the frame changed, so the client keeps its height every time.
TEST_F(NcPaintorTest, EveryRestyleKeepsTheClientHeight) {
  painter_->SetResource(NewResource(40));
  EXPECT_EQ(form_->ClientHeight(), 161);
  EXPECT_EQ(form_->Height(), 207);
  painter_->SetResizeable(false);
  EXPECT_EQ(form_->ClientHeight(), 161);
  painter_->SetResource(NewResource(20));
  EXPECT_EQ(form_->ClientHeight(), 161);
  EXPECT_EQ(form_->Height(), 187);
}

// A hidden window's frame is not drawn (a window is made and laid out hidden, and each step
// would draw it again); the frame is drawn as the window shows, before it is on the screen.
TEST_F(NcPaintorTest, AHiddenWindowsFrameIsDrawnAsItShows) {
  auto* form = new TForm(app_);
  form->SetBounds(100, 100, 300, 200);
  auto* painter = new TVellNcPaintor(form);
  painter->SetShowBtns({E::vnbClose});
  painter->SetResource(res_);
  SendMessage(form->Handle(), WM_NCPAINT, 1, 0);
  EXPECT_EQ(painter->ButtonRect(E::vnbClose), Rect{});
  form->Show();
  EXPECT_EQ(painter->ButtonRect(E::vnbClose), (Rect{278, 12, 293, 24}));
}

TEST_F(NcPaintorTest, CaptionButtonsAbutFromTheRightAndTheLogoSitsLeft) {
  Paint();
  EXPECT_EQ(painter_->ButtonRect(E::vnbNULL), (Rect{3, 3, 297, 33}));
  EXPECT_EQ(painter_->ButtonRect(E::vnbClose), (Rect{278, 12, 293, 24}));
  EXPECT_EQ(painter_->ButtonRect(E::vnbMaximize), (Rect{263, 12, 278, 24}));
  EXPECT_EQ(painter_->ButtonRect(E::vnbMinimize), (Rect{248, 12, 263, 24}));
  EXPECT_EQ(painter_->ButtonRect(E::vnbMenu), (Rect{233, 12, 248, 24}));
  EXPECT_EQ(painter_->ButtonRect(E::vnbLogo), (Rect{7, 10, 23, 26}));
  painter_->SetShowBtns({E::vnbMinimize, E::vnbClose});  // repaints at once
  EXPECT_EQ(painter_->ButtonRect(E::vnbMinimize), (Rect{263, 12, 278, 24}));
}

TEST_F(NcPaintorTest, HitTestBands) {
  Paint();
  struct Case {
    int x, y;
    LRESULT code;
  };
  // 5 is the logo's code (HTMENU).
  for (const Case& c : {Case{150, 100, HTCLIENT},
                        Case{285, 18, HTCLOSE},
                        Case{270, 18, HTMAXBUTTON},
                        Case{255, 18, HTMINBUTTON},
                        Case{240, 18, 100},
                        Case{10, 15, 5},
                        Case{150, 20, HTCAPTION},
                        Case{150, 1, HTTOP},
                        Case{150, 7, HTTOP},
                        Case{150, 9, HTCAPTION},
                        Case{1, 1, HTTOPLEFT},
                        Case{5, 12, HTTOPLEFT},
                        Case{1, 100, HTLEFT},
                        Case{8, 100, HTLEFT},
                        Case{1, 195, HTBOTTOMLEFT},
                        Case{150, 190, HTBOTTOM},
                        Case{298, 195, HTBOTTOMRIGHT},
                        Case{298, 100, HTRIGHT},
                        Case{289, 100, HTRIGHT},
                        Case{298, 1, HTTOPRIGHT}})
    EXPECT_EQ(Hit(c.x, c.y), c.code) << c.x << "," << c.y;
}

// The support centre's frame: not resizable, so the client's 10-pixel rim answers nowhere.
TEST_F(NcPaintorTest, ANonResizableFormHasNoEdgeBands) {
  painter_->SetResizeable(false);
  Paint();
  for (auto [x, y, code] : {std::tuple{8, 100, HTNOWHERE},
                            {1, 1, HTNOWHERE},
                            {150, 190, HTNOWHERE},
                            {150, 5, HTCAPTION},
                            {150, 100, HTCLIENT}})
    EXPECT_EQ(Hit(x, y), code) << x << "," << y;
}

TEST_F(NcPaintorTest, AMaximisedFormHasNoBandsNoBorderAndNoDrag) {
  form_->Show();
  SendMessage(H(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ASSERT_TRUE(IsZoomed(H()));
  Paint();
  EXPECT_EQ(painter_->FrameWidths(), Rect{});
  EXPECT_EQ(Hit(1, 1), HTCAPTION);
  EXPECT_EQ(Hit(1, 100), HTNOWHERE);  // the rim of the client, no band
  EXPECT_EQ(Hit(20, 100), HTCLIENT);
  RECT before;
  GetWindowRect(H(), &before);
  EXPECT_EQ(SendMessage(H(), WM_NCLBUTTONDOWN, HTCAPTION, At(150, 10)), 1);
  EXPECT_EQ(painter_->PressedCode(), HTCAPTION);
  // The maximise button shows the restore frames.
  const Rect max = painter_->ButtonRect(E::vnbMaximize);
  EXPECT_EQ(test::At(*painter_->FrameBitmap(), max.left + 1, max.top + 1), (Px{90, 90, 90, 255}));
}

TEST_F(NcPaintorTest, PressAndReleaseOnOneButtonActs) {
  form_->Show();
  std::vector<E> clicks;
  painter_->OnButtonClick = [&](TVellCoustomPaintor*, E b) { clicks.push_back(b); };
  // Menu pressed and released: a click. Pressed on minimise, released on menu: nothing.
  EXPECT_EQ(SendMessage(H(), WM_NCLBUTTONDOWN, 0, At(240, 18)), 1);
  EXPECT_EQ(painter_->PressedCode(), 100);
  SendMessage(H(), WM_NCLBUTTONUP, 0, At(240, 18));
  EXPECT_EQ(clicks, std::vector<E>{E::vnbMenu});
  EXPECT_EQ(painter_->PressedCode(), 0);
  SendMessage(H(), WM_NCLBUTTONDOWN, 0, At(255, 18));
  SendMessage(H(), WM_NCLBUTTONUP, 0, At(240, 18));
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(painter_->PressedCode(), 0);
  EXPECT_FALSE(IsIconic(H()));
  // Maximise, restore, minimise.
  SendMessage(H(), WM_NCLBUTTONDOWN, 0, At(270, 18));
  SendMessage(H(), WM_NCLBUTTONUP, 0, At(270, 18));
  EXPECT_TRUE(IsZoomed(H()));
  const Rect max = painter_->ButtonRect(E::vnbMaximize);
  const int mx = max.left + 2, my = max.top + 2;
  SendMessage(H(), WM_NCLBUTTONDOWN, 0, At(mx, my));
  SendMessage(H(), WM_NCLBUTTONUP, 0, At(mx, my));
  EXPECT_FALSE(IsZoomed(H()));
  SendMessage(H(), WM_NCLBUTTONDOWN, 0, At(255, 18));
  SendMessage(H(), WM_NCLBUTTONUP, 0, At(255, 18));
  EXPECT_TRUE(IsIconic(H()));
}

// Through the window layer's own non-client protocol: the pointer over a caption button
// lights it, a click on close closes the form.
TEST_F(NcPaintorTest, TheLayerDrivesTheFrame) {
  form_->Show();
  ProcessPendingMessages();
  const HeadlessBackend::NativeWindow& n = *hb_->Native(H());
  // The caption colour in the band, the border colour at the edge.
  const uint32_t band = n.image.Row(20)[150], edge = n.image.Row(100)[1];
  EXPECT_EQ(band & 0xFFFFFF, 0x203040u);
  EXPECT_EQ(edge & 0xFFFFFF, 0x405060u);
  hb_->MoveMouse(100 + 285, 100 + 18);
  EXPECT_EQ(painter_->HotCode(), HTCLOSE);
  ProcessPendingMessages();
  EXPECT_EQ(n.image.Row(18)[285] & 0xFFFFFF, 0x14141Eu);  // the hot frame: (20, 20, 30)
  hb_->Click(100 + 285, 100 + 18);
  ProcessPendingMessages();
  EXPECT_FALSE(form_->Visible());
}

// However the pointer leaves a lit button (out of the window, into the client area, onto the
// caption band), the button is drawn unlit again.
TEST_F(NcPaintorTest, AButtonThePointerLeftIsNoLongerLit) {
  form_->Show();
  ProcessPendingMessages();
  const HeadlessBackend::NativeWindow& n = *hb_->Native(H());
  const uint32_t unlit = n.image.Row(18)[285] & 0xFFFFFF;
  const POINT away[] = {{100 + 285, 50}, {100 + 150, 100 + 100}, {100 + 150, 100 + 18}};
  for (POINT p : away) {
    hb_->MoveMouse(100 + 285, 100 + 18);
    ProcessPendingMessages();
    ASSERT_EQ(painter_->HotCode(), HTCLOSE);
    ASSERT_NE(n.image.Row(18)[285] & 0xFFFFFF, unlit);
    hb_->MoveMouse(p.x, p.y);
    ProcessPendingMessages();
    EXPECT_NE(painter_->HotCode(), HTCLOSE) << p.x << "," << p.y;
    EXPECT_EQ(n.image.Row(18)[285] & 0xFFFFFF, unlit) << p.x << "," << p.y;
  }
}

TEST_F(NcPaintorTest, TheHintShowsAfterItsDelayAndHidesLater) {
  form_->Show();
  hb_->MoveMouse(100 + 285, 100 + 18);
  TVellNcHintWnd* hint = res_->HintWindow();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->HintText(), u"Close");
  EXPECT_FALSE(hint->IsShowing());
  hb_->AdvanceTime(2000);
  EXPECT_TRUE(hint->IsShowing());
  hb_->AdvanceTime(1500);
  EXPECT_FALSE(hint->IsShowing());
}

// The client image erases the client area; its bitmap is made once for a client size.
TEST_F(NcPaintorTest, TheClientImageErasesTheBackground) {
  res_->FormClient()->SetImgBkgr(Solid(10, 10, Px{1, 2, 3, 255}).get());
  form_->Show();
  ProcessPendingMessages();
  const TBitmap* made = painter_->ClientBitmap();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Width(), 294);
  EXPECT_EQ(made->Height(), 161);
  EXPECT_EQ(hb_->Native(H())->image.Row(100)[150] & 0xFFFFFF, 0x010203u);
  InvalidateRect(H(), nullptr, TRUE);
  UpdateWindow(H());
  EXPECT_EQ(painter_->ClientBitmap(), made);
  // Without a client image the form erases itself.
  painter_->ShowClient = false;
  TMessage m{WM_ERASEBKGND, 0, 0, 0};
  form_->WindowProc(m);
  EXPECT_EQ(m.Result, 1);  // the form's own erase
}

TEST_F(NcPaintorTest, DetachingGivesTheFormItsOwnProcedureBack) {
  painter_->SetControl(nullptr);
  EXPECT_FALSE(painter_->Hooked());
  EXPECT_EQ(SendMessage(H(), WM_NCHITTEST, 0, At(150, 100)), HTCLIENT);
  NCCALCSIZE_PARAMS p;
  p.rgrc[0] = RECT{0, 0, 300, 200};
  SendMessage(H(), WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
  EXPECT_NE(p.rgrc[0], (RECT{3, 33, 297, 197}));
}

// Corners keep their size, edges and centre stretch; no margins stretch the whole image.
TEST(NcNineStretch, CornersKeepTheirSize) {
  auto png = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) Set(*png, x, y, Px{x * 20, y * 20, 7, 255});
  TVellPadding m;
  m.SetLeft(2), m.SetTop(2), m.SetRight(3), m.SetBottom(3);
  TBitmap bmp(40, 30);
  DrawPngNineStretch(&bmp, png.get(), m, Rect{0, 0, 40, 30});
  struct Case {
    int x, y;
    Px src;
  };
  for (const Case& c : {Case{0, 0, {0, 0, 7, 255}}, Case{1, 1, {20, 20, 7, 255}},
                        Case{39, 29, {180, 180, 7, 255}}, Case{37, 27, {140, 140, 7, 255}},
                        Case{0, 29, {0, 180, 7, 255}}, Case{39, 0, {180, 0, 7, 255}}})
    EXPECT_EQ(At(bmp, c.x, c.y), c.src) << c.x << "," << c.y;
  // The top edge (columns 2..6 of the image) is stretched over columns 2..36.
  EXPECT_EQ(At(bmp, 2, 0).r, 40);
  EXPECT_EQ(At(bmp, 36, 0).r, 120);
  TBitmap whole(20, 20);
  DrawPngNineStretch(&whole, png.get(), TVellPadding(), Rect{0, 0, 20, 20});
  EXPECT_EQ(At(whole, 19, 19), (Px{180, 180, 7, 255}));
  EXPECT_EQ(At(whole, 0, 0), (Px{0, 0, 7, 255}));
}

}  // namespace
}  // namespace vt::skin::test
