/*
 * Runs the print, continue and close actions on a real exception object, with a recording
 * presentation in place of dialogs. The fixture installs process-wide settings and then creates
 * the exception; each print test puts its own recorder in as the presentation before it calls
 * PrintReport. The outcome is read from the message, from the recorded assistant names, or from
 * how a child process ends.
 */
#include "crash/capture/exception_actions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "crash/capture/presentation.h"
#include "crash/core/qe_exception.h"
#include "crash/core/settings_stream_builder.h"
#include "crash/ui/report_print.h"

namespace vt::crash {
namespace {

// Records the assistants it is asked to run and answers as told.
class AssistantRecorder : public Presentation {
 public:
  explicit AssistantRecorder(std::optional<bool> answer) : answer_(answer) {}
  bool ShowBox(TIQEException&, int) override { return false; }
  std::optional<bool> RunAssistant(const std::u16string& name, TIQEException&) override {
    names.push_back(name);
    return answer_;
  }
  std::vector<std::u16string> names;

 private:
  std::optional<bool> answer_;
};

class ExceptionActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsResourceLookup([](ModuleHandle) -> std::optional<std::string> {
      return test::StreamBuilder()
          .Text("PrintAssis", "PrintAssistant")
          .Bool("AutoSave", false)
          .Bool("AutoClip", false)
          .End();
    });
    SetMainSettings(std::make_shared<TIQESettings>(0));
    ExceptionCreation creation;
    creation.object = DescribeSignal({u"EDemo"}, u"demo");
    e_ = TIQEException::Create(creation, {});
  }
  void TearDown() override {
    // The recorder is a local of the test body and is gone by now, so the pointer to it must not
    // stay installed.
    SetPresentation(nullptr);
    e_.reset();
    SetMainSettings(nullptr);
    SetSettingsResourceLookup(nullptr);
  }
  std::shared_ptr<TIQEException> e_;
};

TEST_F(ExceptionActionsTest, CancelledAssistantCancelsItsActionAndNoFollowUpRuns) {
  struct Case {
    std::optional<bool> answer;
    bool printer_asked;
  };
  // Only an explicit false stops the action before the printer is asked. Both true and no answer
  // go on to it and end with kNoPrinterText. PrintReport returns false in all three cases, so the
  // message is what tells them apart.
  for (const Case& c : {Case{false, false}, Case{true, true}, Case{std::nullopt, true}}) {
    AssistantRecorder assistants(c.answer);
    SetPresentation(&assistants);
    std::u16string message;
    // The context needs a non-null window for the assistant to be asked; the next test passes
    // none.
    const int box = 1;
    EXPECT_FALSE(PrintReport(*e_, {&box, nullptr}, message));
    EXPECT_EQ(message == kNoPrinterText, c.printer_asked);
    EXPECT_EQ(assistants.names, std::vector<std::u16string>{u"PrintAssistant"});
  }
}

TEST_F(ExceptionActionsTest, WithoutAWindowNoAssistantRuns) {
  AssistantRecorder assistants(false);
  SetPresentation(&assistants);
  std::u16string message;
  PrintReport(*e_, {}, message);
  EXPECT_EQ(message, kNoPrinterText);
  EXPECT_TRUE(assistants.names.empty());
}

TEST_F(ExceptionActionsTest, ContinueEndsTheBox) {
  int ended = 0;
  ContinueApp(*e_, {nullptr, [&] { ++ended; }});
  EXPECT_EQ(ended, 1);
}

TEST_F(ExceptionActionsTest, CloseEndsTheBoxAndThenTheProgramWithExitCodeOne) {
  // The statement runs in a child process. If CloseApp returned, _exit(0) would give the wrong
  // exit code and fail the test. The callback uses write, which needs no flush before the process
  // ends.
  EXPECT_EXIT(
      {
        CloseApp(*e_, {nullptr, [] { (void)!write(STDERR_FILENO, "box ended", 9); }});
        _exit(0);
      },
      ::testing::ExitedWithCode(1), "^box ended$");
}

}  // namespace
}  // namespace vt::crash
