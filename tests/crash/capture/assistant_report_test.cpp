/*
 * Feeds canned assistant forms through PutAssistantIntoReport and compares the whole bug report
 * text that comes out. FakeForms answers the form queries from a vector, and the callback passed
 * along decides for an item between a header line and a section of its own. The settings are
 * installed before the exception is created and taken away after it is released.
 */
#include "crash/capture/assistant_report.h"

#include <gtest/gtest.h>

#include "crash/core/qe_exception.h"
#include "crash/core/settings_stream_builder.h"

namespace vt::crash {
namespace {

class FakeForms : public AssistantFormsAccess {
 public:
  struct Form {
    int result;
    std::vector<AssistantInput> inputs;
  };
  explicit FakeForms(std::vector<Form> forms) : forms_(std::move(forms)) {}
  int FormCount() const override { return int(forms_.size()); }
  int ModalResult(int form) const override { return forms_[size_t(form)].result; }
  std::vector<AssistantInput> Inputs(int form) const override {
    return forms_[size_t(form)].inputs;
  }
  void SetInput(int, const AssistantInput&) override {}
  bool ContinueEnabled(int) const override { return true; }
  void FocusContinue(int) override {}

 private:
  std::vector<Form> forms_;
};

AssistantInput Check(const char16_t* name, bool checked) {
  return {AssistantInput::Kind::kCheckBox, name, checked, {}};
}
AssistantInput Edit(const char16_t* name, const char16_t* text) {
  return {AssistantInput::Kind::kEdit, name, false, text};
}

TEST(AssistantReportTest, CompletedFormsFillHeaderFieldsAndSections) {
  SetMainSettings(std::make_shared<TIQESettings>(0));
  ExceptionCreation creation;
  creation.object = DescribeSignal({u"EDemo"}, u"demo");
  auto e = TIQEException::Create(creation, {});
  // A checkbox without a name and an edit without text leave no line. The second form has result 2
  // instead of 1, so nothing of it may appear.
  const FakeForms forms({
      {1,
       {Check(u"contact me", true), Check(u"attach", false), Check(u"", true),
        Edit(u"mail", u"a@b.c"), Edit(u"empty", u""), Edit(u"steps", u"one\r\ntwo"),
        Edit(u"note", u"x\r\ny")}},
      {2, {Edit(u"cancelled", u"never")}},
  });
  // For steps the 1 gives a section that keeps its line break; with 0 the break in note becomes a
  // space.
  PutAssistantIntoReport(forms, *e,
                         [](int, const std::u16string& item) { return item == u"steps" ? 1 : 0; });
  EXPECT_EQ(e->ComposeBugReport(false),
            "contact me : yes\r\n"
            "attach     : no\r\n"
            "mail       : a@b.c\r\n"
            "note       : x y\r\n"
            "\r\n"
            "steps:\r\n"
            "one\r\n"
            "two");
  e.reset();
  SetMainSettings(nullptr);
}

}  // namespace
}  // namespace vt::crash
