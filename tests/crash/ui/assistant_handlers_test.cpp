#include "crash/ui/assistant_handlers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "base/dispatcher.h"
#include "base/text.h"
#include "crash/core/qe_exception.h"
#include "crash/ui/assistant_report.h"
#include "platform/shell/spawn.h"
#include "platform/store/registry.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/win_constants.h"
#include "support/fixed_text_environment.h"

namespace vt::crash {
namespace {

using namespace vt::win;
namespace fs = std::filesystem;

class RecordingLauncher : public shell::Launcher {
 public:
  bool Launch(const shell::SpawnCommand& command) override {
    launched.push_back(command.argv);
    return true;
  }
  std::vector<std::vector<std::string>> launched;
};

class AssistantHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "vt_assistant_XXXXXX";
    dir_ = ::mkdtemp(pattern.data());
    hb_ = &HeadlessBackend::Install();
    RegisterBuiltinAssistantHandlers();
    store::SetRoot(base::FromUtf8(dir_ + "/registry"));
    shell::DesktopUser user;
    user.uid = ::getuid();
    user.gid = ::getgid();
    user.home = dir_;
    user.runtime_dir = dir_;
    SetScreenshotEditUser(user);
    shell::SetLauncher(&launcher_);
  }
  void TearDown() override {
    shell::SetLauncher(nullptr);
    SetScreenshotEditUser(std::nullopt);
    assistant_.reset();
    ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
    fs::remove_all(dir_);
  }
  TNVForm& Open(std::u16string name) {
    assistant_ = LoadAssistantForms(u"velltarvik", {std::move(name)}, &e_);
    assistant_->Open(nullptr, [](int) {});
    ProcessPendingMessages();
    return *assistant_->Form(0);
  }
  void Press(TNVButton& button) {
    SendMessage(button.Window(), BM_CLICK, 0, 0);
    ProcessPendingMessages();
  }
  // Fills and completes the contact form.
  void Complete(std::u16string name, std::u16string email, bool remember) {
    TNVForm& form = Open(u"ContactForm");
    form.FindEdit(u"NameEdit")->SetText(std::move(name));
    form.FindEdit(u"EmailEdit")->SetText(std::move(email));
    form.FindCheckBox(u"MemCheck")->SetChecked(remember);
    form.CheckContinue();
    Press(form.ContinueButton());
    ASSERT_EQ(form.ModalResult(), kResultContinue);
  }
  void ClickImage(TNVForm& form) {
    const gdi::Rect r = form.FindImage(u"ScrShotImg")->Bounds();
    POINT p{r.left + 10, r.top + 10};
    ClientToScreen(form.Window(), &p);
    hb_->Click(p.x, p.y);
    ProcessPendingMessages();
  }

  std::string dir_;
  HeadlessBackend* hb_ = nullptr;
  RecordingLauncher launcher_;
  AssistantException e_;
  std::unique_ptr<TNVAssistant> assistant_;
};

TEST_F(AssistantHandlersTest, RememberedContactFillsTheNextForm) {
  Complete(u"Jo Doe", u"jo@example.org", true);
  EXPECT_EQ(e_.mail_from, u"Jo Doe <jo@example.org>");
  TNVForm& form = Open(u"ContactForm");
  EXPECT_EQ(form.FindEdit(u"NameEdit")->Text(), u"Jo Doe");
  EXPECT_EQ(form.FindEdit(u"EmailEdit")->Text(), u"jo@example.org");
  EXPECT_TRUE(form.FindCheckBox(u"MemCheck")->Checked());
  EXPECT_EQ(form.FocusControlName(), u"ContinueBtn");
  EXPECT_EQ(GetFocus(), form.ContinueButton().Window());
}

TEST_F(AssistantHandlersTest, ContinuingWithoutRememberForgetsBoth) {
  Complete(u"Jo Doe", u"jo@example.org", true);
  Complete(u"Jo Doe", u"jo@example.org", false);
  TNVForm& form = Open(u"ContactForm");
  EXPECT_EQ(form.FindEdit(u"NameEdit")->Text(), u"");
  EXPECT_EQ(form.FindEdit(u"EmailEdit")->Text(), u"");
  EXPECT_FALSE(form.FindCheckBox(u"MemCheck")->Checked());
  EXPECT_FALSE(IsWindowEnabled(form.ContinueButton().Window()));
}

TEST_F(AssistantHandlersTest, ANameWithoutAnAddressSetsNoSender) {
  TNVForm& form = Open(u"ContactForm");
  form.FindEdit(u"EmailEdit")->SetOptional(true);
  form.FindEdit(u"NameEdit")->SetText(u"Jo");
  Press(form.ContinueButton());
  EXPECT_EQ(form.ModalResult(), kResultContinue);
  EXPECT_EQ(e_.mail_from, std::nullopt);
}

TEST_F(AssistantHandlersTest, ScreenshotIsEditedReloadedAndDeleted) {
  e_.screenshot = TINVBitmap::New(40, 30);
  e_.append_screenshot = false;
  TNVForm& form = Open(u"ScrShotForm");
  EXPECT_FALSE(form.FindCheckBox(u"AttachCheck")->Checked());
  ASSERT_TRUE(form.FindImage(u"ScrShotImg")->Bitmap());
  EXPECT_EQ(form.FindImage(u"ScrShotImg")->Bitmap()->PixelWidth(), 40);

  const gdi::Rect image = form.FindImage(u"ScrShotImg")->Bounds();
  POINT over{image.left + 5, image.top + 5};
  ClientToScreen(form.Window(), &over);
  hb_->MoveMouse(over.x, over.y);
  ProcessPendingMessages();
  EXPECT_EQ(hb_->CursorShown(), IDC_HAND);
  ClickImage(form);
  const std::string file = dir_ + "/screenShot.bmp";
  ASSERT_TRUE(fs::exists(file));
  ASSERT_EQ(launcher_.launched.size(), 1u);
  EXPECT_EQ(launcher_.launched[0].front(), "xdg-open");
  EXPECT_EQ(launcher_.launched[0].back(), file);

  // The editor saves a red picture of another size; the next tick takes it.
  INVBitmap edited = TINVBitmap::New(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) edited->SetPixel(x, y, 0xFF0000);
  ::unlink(file.c_str());
  ASSERT_TRUE(edited->WriteBmpFile(base::FromUtf8(file)));
  hb_->AdvanceTime(260);
  ProcessPendingMessages();
  ASSERT_TRUE(e_.screenshot);
  EXPECT_TRUE(e_.screenshot_changed);
  EXPECT_EQ(e_.screenshot->PixelWidth(), 20);
  EXPECT_EQ(form.FindImage(u"ScrShotImg")->Bitmap()->Pixel(0, 0), 0xFF0000u);

  SendMessage(form.FindCheckBox(u"AttachCheck")->Window(), BM_CLICK, 0, 0);
  Press(form.ContinueButton());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(e_.append_screenshot);
}

TEST_F(AssistantHandlersTest, ALinkInPlaceOfTheEditFileIsReplacedNotFollowed) {
  e_.screenshot = TINVBitmap::New(8, 8);
  const std::string target = dir_ + "/precious.txt";
  { std::FILE* f = std::fopen(target.c_str(), "w"); std::fputs("keep", f); std::fclose(f); }
  fs::create_symlink(target, dir_ + "/screenShot.bmp");
  TNVForm& form = Open(u"ScrShotForm");
  ClickImage(form);
  EXPECT_EQ(fs::file_size(target), 4u);
  EXPECT_FALSE(fs::is_symlink(dir_ + "/screenShot.bmp"));
  Press(form.CancelButton());
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(AssistantHandlersTest, CompletedFormsGoIntoTheReport) {
  AssistantOutcome outcome;
  outcome.result = kResultContinue;
  outcome.forms = {
      {u"ContactForm", kResultContinue,
       {{false, u"NameEdit", u"contact name", u"Jo", false, false},
        {false, u"EmailEdit", u"contact email", u"jo@example.org", false, false},
        {true, u"MemCheck", u"MemCheck", u"", true, false}}},
      {u"DetailsForm", kResultContinue,
       {{false, u"DetailsMemo", u"error details", u"clicked\r\nsave", false, true}}},
      {u"Skipped", kResultSkip, {{false, u"Other", u"other", u"x", false, false}}},
  };
  outcome.mail_from = u"Jo <jo@example.org>";
  outcome.append_screenshot = true;
  // Through the presenter's fields and back.
  const AssistantOutcome back = OutcomeFromFields(OutcomeFields(outcome));
  ASSERT_EQ(back.forms.size(), 3u);
  EXPECT_EQ(back.forms[1].items[0].text, u"clicked\r\nsave");

  ExceptionCreation creation;
  auto e = TIQEException::Create(creation, {});
  PutAssistantIntoReport(back, *e);
  TIQEFields& header = e->GetBugReportHeaderFields();
  EXPECT_EQ(header.Contents(u"contact name"), u"Jo");
  EXPECT_EQ(header.Contents(u"contact email"), u"jo@example.org");
  EXPECT_EQ(header.Contents(u"MemCheck"), u"yes");
  EXPECT_EQ(header.FindItem(u"other"), -1);
  EXPECT_EQ(e->BuildReportSections().Contents(u"error details"), u"clicked\r\nsave");
  EXPECT_EQ(e->MailFrom(), u"Jo <jo@example.org>");
  EXPECT_TRUE(e->AppendScreenshot());
}

}  // namespace
}  // namespace vt::crash
