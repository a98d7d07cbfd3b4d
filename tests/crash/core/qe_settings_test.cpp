/*
 * Checks how settings are read from a module's resource stream, fall back to the main settings or
 * built-in defaults, and are written back. The fixture replaces the resource lookup with a map
 * from module handle to stream and collects the messages the reader issues, so a test fills the
 * map first and then creates settings objects for those handles. Handle 0 stands for the program
 * itself. Field and attachment lists obtained from a settings object write their edits back into
 * its text properties. The final test runs without the fixture and reads the resource linked into
 * the program.
 */
#include "crash/core/qe_settings.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <map>

#include "base/builtin_resources.h"
#include "crash/core/settings_stream_builder.h"

namespace vt::crash {
namespace {

using test::StreamBuilder;

// An arbitrary handle that serves as a key into the fixture's streams; no module has to be loaded
// there.
constexpr ModuleHandle kOther = 0x10000;
constexpr ModuleHandle kBare = 0x20000;  // carries no settings

// A settings object with a list of its own in front, as an exception object has.
class OwnListSettings : public TIQESettings {
 public:
  explicit OwnListSettings(ModuleHandle module, bool screenshot = true)
      : TIQESettings(module, true), screenshot_(screenshot) {}

 protected:
  // Lets a test decide directly whether screenshot forms belong in an assistant, whatever the
  // stream says.
  bool WantsScreenshot() const override { return screenshot_; }

 private:
  bool screenshot_;
};

class QESettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A mail server named in the environment would override the stream's values, so one inherited
    // from the shell must not reach the tests.
    unsetenv(kSmtpServerVariable);
    // The map is consulted at lookup time, so a test may change streams_ after SetUp. A missing
    // key means the module has no resource at all, which differs from a resource with unusable
    // content.
    SetSettingsResourceLookup([this](ModuleHandle m) -> std::optional<std::string> {
      auto it = streams_.find(m);
      if (it == streams_.end()) return std::nullopt;
      return it->second;
    });
    SetSettingsMessageSink([this](const std::u16string& text) { messages_.push_back(text); });
  }
  void TearDown() override {
    // The main settings, lookup and message sink outlive a single test, and both lambdas hold this
    // fixture's pointer. Clearing them keeps later tests from calling into a destroyed fixture.
    SetMainSettings(nullptr);
    SetSettingsResourceLookup(nullptr);
    SetSettingsMessageSink(nullptr);
    unsetenv(kSmtpServerVariable);
  }
  // Installs the settings of module 0 as the fallback for other modules. Tests that need the
  // fallback call it after filling streams_[0].
  void MakeMain() { SetMainSettings(std::make_shared<TIQESettings>(0)); }

  std::map<ModuleHandle, std::string> streams_;
  std::vector<std::u16string> messages_;
};

TEST_F(QESettingsTest, TheFirstOccurrenceWins) {
  // The same name is stored twice, with 25 and then 0; the later record must not replace the
  // earlier one.
  streams_[0] = StreamBuilder().Int("SmtpPort", 25).Int("SmtpPort", 0).End();
  EXPECT_EQ(TIQESettings(0).SmtpPort(), 25);
}

TEST_F(QESettingsTest, ReadsFallBackFromModuleToMainToDefaults) {
  streams_[0] = StreamBuilder().Int("FreezeTimeout", 60000).Text("MailSubj", "main").End();
  streams_[kOther] = StreamBuilder().Bool("NoSettings", false).Text("MailSubj", "own").End();
  MakeMain();
  const TIQESettings main(0), other(kOther), bare(kBare);
  const OwnListSettings exception(kOther);
  struct Case {
    const TIQESettings* settings;
    std::u16string subject;
    int32_t freeze_timeout;
    int32_t auto_delay;
  };
  // FreezeTimeout is stored only in the main stream, so 60000 reaches the module and the bare
  // handle, while the exception object gets the default 60. AutoDelay is stored in neither stream
  // and is 60 in every row.
  const Case cases[] = {
      {&main, u"main", 60000, 60},
      {&other, u"own", 60000, 60},   // the main settings answer what the module lacks
      {&bare, u"main", 60000, 60},   // no resource: everything comes from the main settings
      {&exception, u"own", 60, 60},  // an exception object skips the main settings
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.settings->MailSubj(), c.subject);
    EXPECT_EQ(c.settings->ReadIntProperty("FreezeTimeout"), c.freeze_timeout);
    EXPECT_EQ(c.settings->AutoDelay(), c.auto_delay);
    EXPECT_EQ(c.settings->ReadTextProperty("NoSuchSetting"), u"");
  }
  EXPECT_TRUE(other.HasOwnSettings());
  EXPECT_FALSE(bare.Valid());
  EXPECT_FALSE(bare.HasOwnSettings());  // NoSettings defaults to true
}

TEST_F(QESettingsTest, ExceptionObjectWritesStayInItsOwnList) {
  streams_[kOther] = StreamBuilder().Int("SmtpPort", 25).End();
  OwnListSettings exception(kOther);
  EXPECT_TRUE(exception.WriteIntProperty("SmtpPort", 99));
  EXPECT_EQ(exception.SmtpPort(), 99);
  // A separate object for the same module still reads 25, so the 99 never reached the module's
  // shared values.
  EXPECT_EQ(TIQESettings(kOther).SmtpPort(), 25);
}

TEST_F(QESettingsTest, TextsExpandTheirVariablesExceptTheFrozenMessage) {
  streams_[0] = StreamBuilder()
                    .Text("TitleBar", "%appname%: %exceptClass% %exceptMsg%")
                    .Text("FrozenMsg", "%appname% froze")
                    .End();
  const TIQESettings s(0);
  // Variables without a value at this point, here the exception's class and message, stay in the
  // text as written instead of becoming empty.
  EXPECT_EQ(s.TitleBar(), u"test_crash_core: %exceptClass% %exceptMsg%");
  EXPECT_EQ(s.FrozenMsg(), u"%appname% froze");
  EXPECT_EQ(s.BugTrDescr(), u"error details: \r\n%errorDetails%");  // a default, expanded
}

TEST_F(QESettingsTest, WritesNeedTheResourceAndTheStoredKind) {
  streams_[0] = StreamBuilder().Int("SmtpPort", 25).Bool("AutoSave", true).End();
  TIQESettings s(0), bare(kBare);
  // The stored kind is binding: a number refuses a boolean and a boolean refuses a text, and a
  // refused write leaves the old value in place.
  EXPECT_FALSE(s.WriteBoolProperty("SmtpPort", true));
  EXPECT_FALSE(s.WriteTextProperty("AutoSave", u"x"));
  EXPECT_EQ(s.SmtpPort(), 25);
  EXPECT_TRUE(s.AutoSave());
  EXPECT_TRUE(s.WriteIntProperty("SmtpPort", 2525));
  EXPECT_TRUE(s.WriteBoolProperty("Added", true));  // a missing record takes the written kind
  EXPECT_FALSE(s.WriteIntProperty("Added", 1));
  EXPECT_TRUE(TIQESettings(0).ReadBoolProperty("Added"));  // every object of the module sees it
  EXPECT_EQ(TIQESettings(0).SmtpPort(), 2525);
  EXPECT_FALSE(bare.WriteIntProperty("SmtpPort", 1));
  // Reload goes back to the stream: the port returns from 2525 to 25 and the added record
  // disappears.
  s.Reload();
  EXPECT_EQ(s.SmtpPort(), 25);
  EXPECT_FALSE(s.ReadBoolProperty("Added"));
}

TEST_F(QESettingsTest, ABadHeaderLeavesTheDefaultsAndAnUnknownTypeIsReported) {
  streams_[0] = "TPF0\x0aTQelExcepX";
  streams_[kOther] = StreamBuilder().Int("SmtpPort", 7).Raw("Odd", 0x0e, "").End();
  const TIQESettings bad(0), odd(kOther);
  // Valid only says that a resource was found; its content may still be unusable, and then reads
  // give the defaults.
  EXPECT_TRUE(bad.Valid());
  EXPECT_EQ(bad.BugRepFile(), u"bugreport.mbr");
  // The port precedes the record of unknown type, so its value is kept although reading runs into
  // trouble afterwards.
  EXPECT_EQ(odd.SmtpPort(), 7);
  // Exactly one message is expected: the type byte 0x0e appears as $e, and the bad header adds no
  // message of its own.
  EXPECT_EQ(messages_,
            std::vector<std::u16string>{u"Internal error: Invalid settings resource ($e)."});
}

TEST_F(QESettingsTest, PluginsEnableAndDisableByName) {
  struct Case {
    std::string before;
    std::u16string name;
    bool on;
    std::u16string after;
  };
  // Enabling a listed name or disabling an absent one leaves the text alone. A new name goes to
  // the end, and removing one takes its separator along. Empty parts vanish on a rewrite: "|a||b|"
  // without a becomes "b".
  const Case cases[] = {
      {"modules|processes|hardware", u"modules", true, u"modules|processes|hardware"},
      {"modules|processes|hardware", u"disks", false, u"modules|processes|hardware"},
      {"modules|processes|hardware", u"processes", false, u"modules|hardware"},
      {"modules|processes|hardware", u"modules", false, u"processes|hardware"},
      {"modules", u"modules", false, u""},
      {"", u"disks", true, u"disks"},
      {"modules", u"disks", true, u"modules|disks"},
      {"|a||b|", u"a", false, u"b"},
  };
  for (const Case& c : cases) {
    streams_[0] = StreamBuilder().Text("Plugins", c.before).End();
    TIQESettings s(0);
    s.SetPluginEnabled(c.name, c.on);
    EXPECT_EQ(s.ReadTextProperty("Plugins"), c.after) << c.before;
    EXPECT_EQ(s.PluginEnabled(c.name), c.on) << c.before;
  }
}

TEST_F(QESettingsTest, AddFieldsTakesTheTextBetweenTheFirstTwoEqualSigns) {
  streams_[0] = StreamBuilder().Text("AddFields", "a=b=c|Build=  42 |NoContent|Empty=").End();
  TIQESettings s(0);
  std::shared_ptr<TIQEFields> fields = s.AddFields();
  // Two of the four parts survive: NoContent has no equal sign and Empty has nothing behind it.
  ASSERT_EQ(fields->ItemCount(), 2);
  EXPECT_EQ(fields->Contents(u"a"), u"b");
  EXPECT_EQ(fields->Contents(u"build"), u"42");
  EXPECT_EQ(s.AddFields(), fields);
  fields->SetContents(u"Tester", u"me");
  // An edit of the list rewrites the whole property from the parsed entries, so the "=c" tail, the
  // blanks around 42 and the two skipped parts are gone.
  EXPECT_EQ(s.ReadTextProperty("AddFields"), u"a=b|Build=42|Tester=me");
}

TEST_F(QESettingsTest, AddAttachsSplitsItemsAndWritesThemBack) {
  // An item's parts are separated by ">": source file, name to send as, zip name and field name.
  // The first item gives only the path, so its other names are derived from it.
  streams_[0] =
      StreamBuilder().Text("AddAttachs", "/var/log/app.log|/tmp/x.txt>y.txt>z.zip>f").End();
  // Held by pointer so that the settings can be destroyed while the list is still in use.
  auto s = std::make_unique<TIQESettings>(0);
  std::shared_ptr<TIQEAttachments> attachs = s->AddAttachs();
  AttachmentItem item;
  ASSERT_TRUE(attachs->GetItem(0, item));
  EXPECT_EQ(item.send_as_name, u"app.log");
  EXPECT_EQ(item.field_name, u"app");
  ASSERT_TRUE(attachs->GetItem(1, item));
  EXPECT_EQ(item.zip_name, u"z.zip");
  EXPECT_EQ(item.field_name, u"f");
  EXPECT_TRUE(attachs->Delete(u"/VAR/LOG/APP.LOG"));
  EXPECT_EQ(s->ReadTextProperty("AddAttachs"), u"/tmp/x.txt>y.txt>z.zip>f");
  s.reset();  // the list lives on, detached
  // The list normally writes edits back to its settings; after their destruction an edit must work
  // on the list alone.
  attachs->Clear();
  EXPECT_EQ(attachs->ItemCount(), 0);
}

TEST_F(QESettingsTest, AssistantsAreScannedUpToTheFirstGap) {
  // Assistants are numbered records of the form name|title|forms. The empty Assistant3 ends the
  // scan, so Assistant4 cannot be found although it is stored.
  streams_[0] = StreamBuilder()
                    .Text("Assistant1", "SendAssistant|Send Assistant|ContactForm|ScrShotForm")
                    .Text("Assistant2", "SaveAssistant|Save Assistant|DetailsForm")
                    .Text("Assistant3", "")
                    .Text("Assistant4", "Hidden|Behind the gap|DetailsForm")
                    .Int("ScrShotDepth", 0)
                    .End();
  const TIQESettings s(0);
  const std::optional<AssistantDefinition> send = s.Assistant(u"SendAssistant");
  ASSERT_TRUE(send);
  EXPECT_EQ(send->title, u"Send Assistant");
  EXPECT_EQ(send->forms, std::vector<std::u16string>{u"ContactForm"});  // no screenshot wanted
  // The same record read through an object that wants a screenshot keeps ScrShotForm, giving two
  // forms instead of one.
  EXPECT_EQ(OwnListSettings(0, true).Assistant(u"SendAssistant")->forms.size(), 2u);
  EXPECT_TRUE(s.Assistant(u"SaveAssistant"));
  EXPECT_FALSE(s.Assistant(u"Hidden"));
  EXPECT_FALSE(s.Assistant(u"NoSuchAssistant"));
}

// Two forms: a check box and an edit on the first, an edit on the second.
class FakeAssistant : public AssistantFormsAccess {
 public:
  std::vector<std::vector<AssistantInput>> forms{
      {{AssistantInput::Kind::kCheckBox, u"Contact", false, u""},
       {AssistantInput::Kind::kEdit, u"Mail", false, u""}},
      {{AssistantInput::Kind::kEdit, u"Details", false, u""}}};
  // One modal result per form. The cache test relies on 1 marking the first form as completed and
  // 2 marking the second as not completed.
  std::vector<int> results{1, 2};
  std::vector<int> focused;

  int FormCount() const override { return static_cast<int>(forms.size()); }
  int ModalResult(int form) const override { return results[size_t(form)]; }
  std::vector<AssistantInput> Inputs(int form) const override { return forms[size_t(form)]; }
  // Replaces the input of the same name on that form; a name the form does not have changes
  // nothing.
  void SetInput(int form, const AssistantInput& input) override {
    for (AssistantInput& in : forms[size_t(form)])
      if (in.name == input.name) in = input;
  }
  bool ContinueEnabled(int) const override { return true; }
  void FocusContinue(int form) override { focused.push_back(form); }
};

TEST_F(QESettingsTest, TheFormCacheFillsTheNextAssistant) {
  TIQESettings s(0);
  FakeAssistant first;
  first.forms[0][0].checked = true;
  first.forms[0][1].text = u"me@example.invalid";
  // This form's result is 2, so its text must not enter the cache and the next assistant's Details
  // field stays empty.
  first.forms[1][0].text = u"not completed";
  s.StoreFormInput(first);
  FakeAssistant next;
  s.RestoreFormInput(next);
  EXPECT_TRUE(next.forms[0][0].checked);
  EXPECT_EQ(next.forms[0][1].text, u"me@example.invalid");
  EXPECT_EQ(next.forms[1][0].text, u"");
  // Only the form that was filled from the cache has its continue button focused.
  EXPECT_EQ(next.focused, std::vector<int>{0});
}

TEST_F(QESettingsTest, TheEnvironmentNamesTheMailServer) {
  streams_[0] =
      StreamBuilder().Text("SmtpServer", "mail.example.invalid").Int("SmtpPort", 25).End();
  const TIQESettings s(0);
  struct Case {
    const char* value;
    std::string server;
    int32_t port;
  };
  // The variable counts only as host:port with a non-empty host and a purely numeric port from 1
  // to 65535. Anything else, such as port 0, 65536 or "2x", is ignored as a whole, so server and
  // port both come from the stream.
  const Case cases[] = {
      {"127.0.0.1:2525", "127.0.0.1", 2525},           {"localhost:1", "localhost", 1},
      {"localhost", "mail.example.invalid", 25},       {"localhost:0", "mail.example.invalid", 25},
      {"localhost:65536", "mail.example.invalid", 25}, {":25", "mail.example.invalid", 25},
      {"host:2x", "mail.example.invalid", 25},
  };
  for (const Case& c : cases) {
    // The settings object already exists when the variable changes, so these reads must consult
    // the environment on each call.
    setenv(kSmtpServerVariable, c.value, 1);
    EXPECT_EQ(s.SmtpServer(), c.server) << c.value;
    EXPECT_EQ(s.SmtpPort(), c.port) << c.value;
  }
}

TEST_F(QESettingsTest, ModulesAreFoundByAddress) {
  const std::optional<ModuleHandle> libc = ModuleOfAddress(reinterpret_cast<void*>(&abort));
  ASSERT_TRUE(libc);
  // abort must lie in a shared C library for this test; linked statically, it would belong to the
  // program and have handle 0.
  ASSERT_NE(*libc, 0u);
  EXPECT_EQ(ModuleOfAddress(reinterpret_cast<void*>(&MainSettings)), ModuleHandle{0});
  streams_[0] = StreamBuilder().Bool("NoSettings", false).End();
  // The library has no stream yet, so the lookup by address falls back to the program's settings.
  EXPECT_EQ(GetModuleSettingsOf(reinterpret_cast<void*>(&abort))->Module(), 0u);
  streams_[*libc] = StreamBuilder().Bool("NoSettings", false).End();
  EXPECT_EQ(GetModuleSettingsOf(reinterpret_cast<void*>(&abort))->Module(), *libc);
  // A stream that sets NoSettings counts like a missing one: lookups by address and by handle both
  // return module 0 again.
  streams_[*libc] = StreamBuilder().Bool("NoSettings", true).End();
  EXPECT_EQ(GetModuleSettingsOf(reinterpret_cast<void*>(&abort))->Module(), 0u);
  EXPECT_EQ(GetModuleSettings(*libc)->Module(), 0u);
}

const char kVersionText[] = "2.2.6 test";
// The setting locates this pointer variable, not the characters, so the reader has to follow one
// indirection to reach the text.
const char* version_pointer = kVersionText;

int FirstLoadBias(dl_phdr_info* info, size_t, void* data) {
  *static_cast<uintptr_t*>(data) = info->dlpi_addr;
  // A nonzero result stops dl_iterate_phdr after its first entry, which is the main program.
  return 1;
}

TEST_F(QESettingsTest, VersionVarPointsAtTheVersionText) {
  uintptr_t base = 0;
  dl_iterate_phdr(FirstLoadBias, &base);
  // The distance from the load bias stays the same wherever the program is loaded. With a bias of
  // 0x5000 and the variable at 0x5120, for instance, the stored offset would be 0x120.
  const auto offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&version_pointer) - base);
  streams_[0] = StreamBuilder().Int("VersionVar", offset).Text("TitleBar", "%modversion%").End();
  const TIQESettings s(0);
  EXPECT_EQ(s.Version(), u"2.2.6 test");
  EXPECT_EQ(s.TitleBar(), u"2.2.6 test");
  streams_[kOther] = StreamBuilder().Int("VersionVar", 0x100).End();  // nothing mapped there
  EXPECT_EQ(TIQESettings(kOther).Version(), u"");
}

// The resource the build writes and links into the program.
TEST(ProgramSettings, ReadsThisProgramsValuesFromTheLinkedResource) {
  // Without the fixture no stream map is installed, so the values below come from the resource in
  // this executable.
  ASSERT_TRUE(base::FindBuiltinResource("TQELEXCEPT"));
  unsetenv(kSmtpServerVariable);
  const TIQESettings s(0);
  ASSERT_TRUE(s.Valid());
  EXPECT_TRUE(s.Enabled());
  EXPECT_TRUE(s.HasOwnSettings());
  EXPECT_EQ(s.SmtpPort(), 25);
  EXPECT_EQ(s.BugRepFile(), u"bugreport.txt");
  EXPECT_EQ(s.BugRepFileSize(), 100000);
  EXPECT_EQ(s.ReadTextProperty("Plugins"), u"modules|processes|hardware");
  EXPECT_EQ(s.FreezeTimeout(), 60000);
  EXPECT_EQ(s.PrepAttMsg(), u"Preparing attachments...");
  EXPECT_EQ(s.SmtpPassword(), u"not-a-real-password");  // enciphered by the tool
  EXPECT_EQ(s.Assistant(u"SendAssistant")->forms.back(), u"ScrShotForm");
  EXPECT_FALSE(s.Assistant(u"FourthAssistant"));
}

}  // namespace
}  // namespace vt::crash
