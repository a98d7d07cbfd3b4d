/*
 * Checks the assistant's forms from the stream that describes them to the keys and clicks that end
 * them. The stream tests build bytes with StreamWriter and load them into a TNVForm that is never
 * opened. Two groups of plain function tests cover mail addresses and colour shifts. The remaining
 * tests share a fixture that installs a headless window system, opens named forms through one
 * assistant and drains the message queue after input, so that layout, pixels, focus and results
 * can be read back on the test's own thread.
 */
#include "crash/ui/assistant.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "base/dispatcher.h"
#include "crash/delivery/mail_address.h"
#include "crash/ui/assistant_handlers.h"
#include "platform/gdi/system.h"
#include "platform/store/registry.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/win_constants.h"
#include "support/fixed_text_environment.h"

namespace vt::crash {
namespace {

using namespace vt::win;

// A folder of the test's own, removed at the end.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable local
    // string; path_ then takes a copy of the finished name.
    std::string pattern = std::filesystem::temp_directory_path() / "vt_assistant_XXXXXX";
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A form stream written by hand: objects, typed properties and the closing zero bytes.
class StreamWriter {
 public:
  StreamWriter() : s_("TPF0") {}
  // Leaves the object open: its properties follow, then one End() for the property list, then its
  // child objects, then a second End() for the child list. A form without children therefore
  // finishes with End().End().
  StreamWriter& Object(std::string_view cls, std::string_view name) {
    Short(cls);
    Short(name);
    return *this;
  }
  StreamWriter& Text(std::string_view name, std::string_view value) {
    Short(name);
    // The byte after a property's name says how its value is stored: 6 is a string with a one-byte
    // length, 2 a single signed byte.
    s_.push_back(6);
    Short(value);
    return *this;
  }
  StreamWriter& Int(std::string_view name, int8_t value) {
    Short(name);
    s_.push_back(2);
    s_.push_back(static_cast<char>(value));
    return *this;
  }
  StreamWriter& Flag(std::string_view name, bool value) {
    Short(name);
    // A flag has no value bytes: the type byte itself is the value, 9 for true and 8 for false.
    s_.push_back(value ? 9 : 8);
    return *this;
  }
  // Appends the bytes with no length in front, so the caller spells out name length, name, type
  // byte and value. The tests use it for value types that have no method here and for streams that
  // break off.
  StreamWriter& Raw(std::string_view bytes) {
    s_ += bytes;
    return *this;
  }
  StreamWriter& End() {
    s_.push_back('\0');
    return *this;
  }
  const std::string& str() const { return s_; }

 private:
  void Short(std::string_view v) {
    // The length takes one byte, so a name or text can hold at most 255 bytes.
    s_.push_back(static_cast<char>(v.size()));
    s_ += v;
  }
  std::string s_;
};

TEST(AssistantStreamTest, PropertiesOnlyGiveTheThreeDefaultButtons) {
  const std::string data = StreamWriter().Object("TQelNVForm", "Empty").Text("Message", "Hello").End().End().str();
  TNVForm form(nullptr, u"title", 1, 1, nullptr);
  EXPECT_TRUE(form.Load(data));
  EXPECT_EQ(form.Name(), u"Empty");
  EXPECT_EQ(form.Message(), u"Hello");
  ASSERT_EQ(form.ItemCount(), 3);
  EXPECT_EQ(form.ContinueButton().Caption(), u"Next >");
  EXPECT_EQ(form.SkipButton().Caption(), u"Skip");
  EXPECT_EQ(form.CancelButton().Caption(), u"Cancel");
}

TEST(AssistantStreamTest, ValueTypesBecomeTextAndAbortIsCancel) {
  std::string wide;
  // Widens ASCII to little-endian UTF-16: the low byte, then a zero. A character above 0xFF would
  // lose its high byte here.
  for (char16_t c : std::u16string(u"wide")) wide += {static_cast<char>(c), '\0'};
  // Timer has type 3, a little-endian 16-bit number: fa 00 is 250. Text has type 0x12, a 32-bit
  // count of UTF-16 units (4) followed by 8 bytes. Both literals contain zero bytes, so their
  // lengths, 9 and 10, are passed explicitly; without them the string would stop at the first
  // zero. The last End() closes the form's own child list.
  const std::string data = StreamWriter()
                               .Object("TQelNVForm", "F")
                               .Raw(std::string("\x05Timer\x03\xfa\x00", 9))
                               .End()
                               .Object("INVButton", "AbortBtn")
                               .Text("Caption", "Stop")
                               .End()
                               .End()
                               .Object("INVEdit", "E")
                               .Raw(std::string("\x04Text\x12\x04\x00\x00\x00", 10) + wide)
                               .Int("Lines", 3)
                               .Flag("Optional", true)
                               .End()
                               .End()
                               .End()
                               .str();
  TNVForm form(nullptr, u"t", 1, 1, nullptr);
  EXPECT_TRUE(form.Load(data));
  EXPECT_EQ(form.TimerInterval(), 250);
  EXPECT_EQ(form.CancelButton().Caption(), u"Stop");
  // The three default buttons and the edit make four: AbortBtn changed the existing Cancel button
  // and added no item.
  ASSERT_EQ(form.ItemCount(), 4);
  TNVEdit* edit = form.FindEdit(u"E");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Text(), u"wide");
  EXPECT_EQ(edit->LineCount(), 3);
  EXPECT_TRUE(edit->Optional());
}

TEST(AssistantStreamTest, BadStreamsShowTheInternalErrorAndKeepWhatWasRead) {
  // The label is left open after its name, so each tail below is read as part of the label's
  // property list.
  const std::string head = StreamWriter().Object("TQelNVForm", "F").End().Object("INVLabel", "L").str();
  struct Case {
    const char* what;
    std::string tail;
    std::u16string message;
  } cases[] = {
      {"unknown type", std::string("\x07" "Caption\x0b", 9), u"Internal error: Invalid assistant resource ($b)."},
      {"lying length", std::string("\x07" "Caption\x14\xff\xff\xff\x7f" "ab", 15),
       u"Internal error: Invalid assistant resource ($14)."},
      {"cut name", std::string("\x30" "Cap", 4), u"Internal error: Invalid assistant resource ($0)."},
      {"no closing zero", std::string("\x07" "Caption\x06\x01x", 11),
       u"Internal error: Invalid assistant resource ($0)."},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> shown;
    // The sink refers to this round's vector, so it is set anew in each round and cleared after
    // the loop.
    SetAssistantMessageSink([&](const std::u16string& text) { shown.push_back(text); });
    TNVForm form(nullptr, u"t", 1, 1, nullptr);
    EXPECT_FALSE(form.Load(head + c.tail)) << c.what;
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0], c.message) << c.what;
    EXPECT_NE(form.FindLabel(u"L"), nullptr) << c.what;
  }
  SetAssistantMessageSink(nullptr);
}

TEST(AssistantStreamTest, AnUnknownHandlerNameSelectsNothing) {
  bool called = false;
  // The handler is registered as Unit.Known and selected as unit.known, so case does not matter.
  // Load alone runs it; the form needs no window. A name that was not registered, or text that
  // looks like an address in memory, leaves the flag false.
  RegisterAssistantHandler(u"Unit.Known", [&](TNVForm&, int, TNVItem*, AssistantException*) { called = true; });
  for (const char* name : {"unit.known", "System.Halt", "0x401000"}) {
    called = false;
    TNVForm form(nullptr, u"t", 1, 1, nullptr);
    form.Load(StreamWriter().Object("TQelNVForm", "F").Text("OnAction", name).End().End().str());
    EXPECT_EQ(called, std::string(name) == "unit.known") << name;
  }
}

TEST(AssistantMailAddressTest, Table) {
  // Nothing is trimmed before the check: a leading space or a trailing line break makes the
  // address invalid. The domain needs a dot of its own, so john.doe@localhost fails although there
  // is a dot before the @.
  const struct {
    std::u16string text;
    bool valid;
  } cases[] = {
      {u"john@example.com", true},
      {u"j.o_h+n's-x@mail.example.org", true},
      {u"", false},
      {u" john@example.com", false},
      {u"john@example.com\n", false},
      {u"jo hn@example.com", false},
      {u"john@@example.com", false},
      {u"john@exa@mple.com", false},
      {u"john@example.com.", false},
      {u".john@example.com", false},
      {u"john@.example.com", false},
      {u"@example.com", false},
      {u"john@example", false},
      {u"john.doe@localhost", false},
      {u"jöhn@example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidMailAddress(c.text), c.valid) << base::ToUtf8(c.text);
}

// CR and LF are removed rather than replaced by a space, which keeps the result on a single line:
// "Jo\r\nBcc:" becomes "JoBcc:". An empty name leaves the bare address, without angle brackets; an
// empty address gives no sender at all.
TEST(AssistantMailAddressTest, SenderNeedsAnAddressAndLosesLineBreaks) {
  EXPECT_EQ(ContactSender(u"Jo", u"jo@x.org"), u"Jo <jo@x.org>");
  EXPECT_EQ(ContactSender(u"", u"jo@x.org"), u"jo@x.org");
  EXPECT_EQ(ContactSender(u"Jo", u""), std::nullopt);
  EXPECT_EQ(ContactSender(u"Jo\r\nBcc: all@x.org", u"jo@x.org\n"), u"JoBcc: all@x.org <jo@x.org>");
}

// The shift is applied to each channel: 0x10, 0x20, 0x30 plus 8 give 0x18, 0x28, 0x38. For
// 0xFCFC10, 0xFC + 8 is 0x104 in two channels, so the whole colour goes down by 8 instead. With
// one such channel the direction stays and that channel stops at 0xFF.
TEST(AssistantColorTest, ShiftTurnsBackWhenChannelsClamp) {
  EXPECT_EQ(ColorShift(0x102030, 8, true), 0x182838u);
  EXPECT_EQ(ColorShift(0x102030, 8, false), 0x081828u);
  EXPECT_EQ(ColorShift(0xFCFC10, 8, true), 0xF4F408u);  // two channels would pass 255
  EXPECT_EQ(ColorShift(0xFC1010, 8, true), 0xFF1818u);  // one clamps
  EXPECT_EQ(AssistantLightColor(), 0xF8F8F8u);          // from the face 0xF0F0F0
}

// ---- Forms on the headless window system with the fixed-metric text engine (7 × 16).

class AssistantFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hb_ = &HeadlessBackend::Install();
    RegisterBuiltinAssistantHandlers();
    store::SetRoot(base::FromUtf8(dir_.path()));
  }
  // The order matters. The hook calls through assistant_, so it goes before the assistant does;
  // the assistant is destroyed while the window system is still up; the dispatcher is drained
  // last, so that no queued work is left for the next test.
  void TearDown() override {
    SetPreDispatchHook(nullptr);
    assistant_.reset();
    ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
  }
  // Returns the first form, which belongs to assistant_ and dies with it. The hook looks
  // assistant_ up at each message, so it also serves an assistant opened later. result_ stays 0
  // until the assistant reports its end.
  TNVForm& Open(std::vector<std::u16string> names) {
    assistant_ = LoadAssistantForms(u"velltarvik", names, &exception_);
    TNVForm& form = *assistant_->Form(0);
    SetPreDispatchHook([this](MSG& m) { return assistant_->PreTranslate(m); });
    assistant_->Open(nullptr, [this](int r) { result_ = r; });
    ProcessPendingMessages();
    return form;
  }
  void Key(UINT vk) {
    hb_->KeyDown(vk);
    hb_->KeyUp(vk);
    ProcessPendingMessages();
  }
  // The form's picture at a client point, as 0x00RRGGBB (grey colours read the same either way).
  uint32_t Pixel(TNVForm& form, int x, int y) {
    UpdateWindow(form.Window());
    ProcessPendingMessages();
    POINT p{x, y};
    ClientToScreen(form.Window(), &p);
    RECT w;
    GetWindowRect(form.Window(), &w);
    return hb_->Native(form.Window())->image.Pixel(p.x - w.left, p.y - w.top) & 0xFFFFFF;
  }
  std::u16string FocusName(TNVForm& form) {
    TNVItem* item = form.ItemOfWindow(GetFocus());
    return item ? item->Name() : u"";
  }

  TempDir dir_;
  HeadlessBackend* hb_ = nullptr;
  AssistantException exception_;
  std::unique_ptr<TNVAssistant> assistant_;
  int result_ = 0;
};

// Rectangles are left, top, right, bottom. Buttons are 85 wide; Cancel ends 8 short of the right
// edge, 315 - 8 = 307, and starts at 222. Edits run from 21 to 315 - 21 = 294 and are 22 high: one
// line of 16 plus 6. An edit follows its label after 4 pixels, the next label follows after 6, and
// the check box after 12. The three buttons hold indices 0 to 2, ahead of the streamed items.
TEST_F(AssistantFormTest, ContactFormItemsStandByTheSpacingRules) {
  TNVForm& form = Open({u"ContactForm"});
  EXPECT_EQ(form.ClientWidth(), 315);
  EXPECT_EQ(form.ClientHeight(), 221);
  const struct {
    std::u16string name;
    gdi::Rect bounds;
  } expected[] = {
      {u"ContinueBtn", {8, 180, 93, 212}},   {u"SkipBtn", {101, 180, 186, 212}},
      {u"CancelBtn", {222, 180, 307, 212}},  {u"NameLabel", {21, 38, 290, 54}},
      {u"NameEdit", {21, 58, 294, 80}},      {u"EmailLabel", {21, 86, 290, 102}},
      {u"EmailEdit", {21, 106, 294, 128}},   {u"MemCheck", {21, 140, 121, 156}},
  };
  ASSERT_EQ(form.ItemCount(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(form.Item(i)->Name(), expected[i].name);
    EXPECT_EQ(form.Item(i)->Bounds(), expected[i].bounds) << base::ToUtf8(expected[i].name);
  }
  RECT client;
  GetClientRect(form.Window(), &client);
  EXPECT_EQ(client.Width(), 315);
  EXPECT_EQ(client.Height(), 221);
}

TEST_F(AssistantFormTest, PaintsPanelPageStripAndButtons) {
  // Two forms give the strip two page boxes, 19 pixels apart: the first starts at 267, the second
  // at 286, and both numbers are sampled 10 pixels in. The address is still empty, which is why
  // Continue is painted disabled. Its shift by 16 would take all channels of 0xF0F0F0 to 256, so
  // it turns down to 0xE0E0E0.
  TNVForm& form = Open({u"ContactForm", u"DetailsForm"});
  const struct {
    int x, y;
    uint32_t rgb;
    const char* what;
  } cases[] = {
      {2, 100, 0xF8F8F8, "background: the face lightened by 8"},
      {8, 100, 0xE0E0E0, "panel frame: the face darkened by 16"},
      {9, 100, 0xE0E0E0, "panel frame, second line"},
      {15, 100, 0xF0F0F0, "panel"},
      {267, 10, 0xA0A0A0, "page box frame at 315 - 19 - 29"},
      {270, 3, 0xFFFFFF, "page box face, first line"},
      {270, 9, 0xF3F3F3, "page box face, six lines down: darker by 12"},
      {277, 9, 0x000000, "current page number"},
      {296, 9, 0xA0A0A0, "other page number"},
      {9, 181, 0xF0F0F0, "disabled Continue: the face"},
      {12, 190, 0xE0E0E0, "disabled Continue: the face shifted by 16 (darker, since it clamps)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Pixel(form, c.x, c.y), c.rgb) << c.what;
  // The focused Cancel button: dark, with a frame of the text colour 3 pixels in.
  form.CancelButton().SetFocus();
  const gdi::Rect cancel = form.CancelButton().Bounds();
  EXPECT_EQ(Pixel(form, cancel.left, cancel.top), 0x000000u);
  EXPECT_EQ(Pixel(form, cancel.left + 3, cancel.top + 10), 0x000000u);
}

// Unbounded, a spacing of 2147483647 would overflow an int as soon as a position is added to it.
// The edit is held at 200 lines, and the image at the widest client less a margin of 21 on both
// sides, hence the 42.
TEST_F(AssistantFormTest, HugeMeasuresAreHeldWithinBounds) {
  const std::string huge("\x04\xff\xff\xff\x7f", 5);  // int32 2147483647
  const std::string data = StreamWriter()
                               .Object("TQelNVForm", "Huge")
                               .Raw("\x08MinWidth" + huge)
                               .End()
                               .Object("INVEdit", "E")
                               .Raw("\x05Lines" + huge)
                               .Raw("\x07Spacing" + huge)
                               .End()
                               .End()
                               .Object("INVImage", "I")
                               .Raw("\x05Width" + huge)
                               .Raw("\x06Height" + huge)
                               .End()
                               .End()
                               .End()
                               .str();
  // The lookup ignores the name it is asked for and refers to the local data, so it is taken out
  // again as soon as the form is open.
  SetAssistantResourceLookup([&](std::u16string_view) { return data; });
  TNVForm& form = Open({u"Huge"});
  SetAssistantResourceLookup(nullptr);
  EXPECT_EQ(form.ClientWidth(), kMaxMeasure);
  EXPECT_EQ(form.FindEdit(u"E")->LineCount(), 200);
  EXPECT_EQ(form.FindImage(u"I")->Bounds().Width(), kMaxMeasure - 42);
  EXPECT_LE(form.ClientHeight(), 200 * 16 + 3 * kMaxMeasure);
}

TEST_F(AssistantFormTest, AQuestionLabelOnTwoLinesIsNoHeadLabel) {
  TNVForm& form = Open({u"DetailsForm"});
  // 39 characters of 7 pixels do not fit into 269: the label wraps, and the memo keeps the
  // wider gap of a new kind of item below it.
  const TNVItem& label = *form.FindLabel(u"DetailsLabel");
  // Two lines of 16 take the label from 38 to 70, and a gap of 12 puts the memo at 82. Under a
  // one-line label, as in the contact form, the gap is 4.
  EXPECT_EQ(label.Bounds(), (gdi::Rect{21, 38, 290, 70}));
  EXPECT_EQ(form.FindEdit(u"DetailsMemo")->Bounds().top, 82);
  EXPECT_EQ(form.FindEdit(u"DetailsMemo")->Bounds().Height(), 16 * 9 + 2 + 4);
}

TEST_F(AssistantFormTest, ContinueWaitsForAValidAddress) {
  TNVForm& form = Open({u"ContactForm"});
  HWND cont = form.ContinueButton().Window();
  EXPECT_FALSE(IsWindowEnabled(cont));
  EXPECT_FALSE(IsWindowEnabled(form.SkipButton().Window()));
  form.FindEdit(u"EmailEdit")->SetFocus();
  hb_->Type(u"jo@example");
  ProcessPendingMessages();
  EXPECT_FALSE(IsWindowEnabled(cont));
  hb_->Type(u".org");
  ProcessPendingMessages();
  EXPECT_TRUE(IsWindowEnabled(cont));
  hb_->Type(u" x");
  ProcessPendingMessages();
  EXPECT_FALSE(IsWindowEnabled(cont));
  form.FindEdit(u"EmailEdit")->SetOptional(true);
  EXPECT_TRUE(IsWindowEnabled(cont));
}

// The ring runs from the check box to the buttons, passes over the disabled Continue and Skip, and
// wraps from Cancel to the first edit. Shift is held down around the whole Tab stroke, which turns
// the direction.
TEST_F(AssistantFormTest, TabWalksTheRingPastDisabledButtons) {
  TNVForm& form = Open({u"ContactForm"});
  EXPECT_EQ(FocusName(form), u"NameEdit");
  std::vector<std::u16string> seen;
  for (int i = 0; i < 5; ++i) {
    Key(VK_TAB);
    seen.push_back(FocusName(form));
  }
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"EmailEdit", u"MemCheck", u"CancelBtn", u"NameEdit", u"EmailEdit"}));
  hb_->KeyDown(VK_SHIFT);
  Key(VK_TAB);
  hb_->KeyUp(VK_SHIFT);
  EXPECT_EQ(FocusName(form), u"NameEdit");
}

TEST_F(AssistantFormTest, EnterMovesOnInALineAndBreaksTheLineInAMemo) {
  TNVForm& form = Open({u"DetailsForm"});
  TNVEdit& memo = *form.FindEdit(u"DetailsMemo");
  EXPECT_EQ(FocusName(form), u"DetailsMemo");
  hb_->Type(u"a");
  Key(VK_RETURN);
  hb_->Type(u"b");
  ProcessPendingMessages();
  EXPECT_EQ(memo.Text(), u"a\r\nb");
  EXPECT_EQ(FocusName(form), u"DetailsMemo");
  // Destroys the first assistant together with its forms, so form and memo must not be used from
  // here on.
  assistant_.reset();
  TNVForm& contact = Open({u"ContactForm"});
  Key(VK_RETURN);
  EXPECT_EQ(FocusName(contact), u"EmailEdit");
}

TEST_F(AssistantFormTest, EscapeCancelsOnlyWhileCancelIsEnabled) {
  TNVForm& form = Open({u"ContactForm", u"DetailsForm"});
  form.CancelButton().SetEnabled(false);
  Key(VK_ESCAPE);
  EXPECT_EQ(result_, 0);
  EXPECT_TRUE(IsWindow(form.Window()));
  form.CancelButton().SetEnabled(true);
  Key(VK_ESCAPE);
  ProcessPendingMessages();
  EXPECT_EQ(result_, kResultCancel);
  EXPECT_EQ(form.ModalResult(), kResultCancel);
  EXPECT_EQ(assistant_->Form(1)->ModalResult(), 0);  // never shown
}

// The second form gets its window once the first has ended with Continue. Skipping the last form
// still finishes the assistant with kResultContinue, while the form itself keeps kResultSkip; the
// two results have to be read separately.
TEST_F(AssistantFormTest, ContinueAndSkipWalkThroughTheForms) {
  TNVForm& first = Open({u"DetailsForm", u"DetailsForm"});
  first.FindEdit(u"DetailsMemo")->SetText(u"it broke");
  SendMessage(first.ContinueButton().Window(), BM_CLICK, 0, 0);
  ProcessPendingMessages();
  EXPECT_EQ(first.ModalResult(), kResultContinue);
  EXPECT_EQ(first.FindEdit(u"DetailsMemo")->Text(), u"it broke");  // kept without a window
  TNVForm& second = *assistant_->Form(1);
  ASSERT_TRUE(IsWindow(second.Window()));
  SendMessage(second.SkipButton().Window(), BM_CLICK, 0, 0);
  ProcessPendingMessages();
  EXPECT_EQ(second.ModalResult(), kResultSkip);
  EXPECT_EQ(result_, kResultContinue);
}

}  // namespace
}  // namespace vt::crash
