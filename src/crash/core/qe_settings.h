// A module's settings as the crash reporter reads them: the module's own value, else the main
// settings' value, else the built-in default. An exception object derives from it and keeps a
// property list of its own in front of its module's.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "crash/core/qe_attachments.h"
#include "crash/core/qe_fields.h"
#include "crash/core/qe_settings_names.h"
#include "crash/core/report_vars.h"
#include "crash/core/settings_modules.h"

namespace vt::crash {

// A numbered assistant of the settings: "Assistant<N>" holds name|title|form|form...
struct AssistantDefinition {
  std::u16string name;
  std::u16string title;
  std::vector<std::u16string> forms;
};

// The check boxes and edits of a running assistant's forms, as the form cache sees them.
struct AssistantInput {
  enum class Kind { kCheckBox, kEdit };
  Kind kind;
  std::u16string name;
  bool checked = false;
  std::u16string text;
};
class AssistantFormsAccess {
 public:
  virtual ~AssistantFormsAccess() = default;
  virtual int FormCount() const = 0;
  virtual int ModalResult(int form) const = 0;  // 1: completed
  virtual std::vector<AssistantInput> Inputs(int form) const = 0;
  virtual void SetInput(int form, const AssistantInput& input) = 0;
  virtual bool ContinueEnabled(int form) const = 0;
  virtual void FocusContinue(int form) = 0;
};

class TIQESettings {
 public:
  explicit TIQESettings(ModuleHandle module);
  virtual ~TIQESettings();
  TIQESettings(const TIQESettings&) = delete;
  TIQESettings& operator=(const TIQESettings&) = delete;

  ModuleHandle Module() const { return module_; }
  // The module carries a settings resource.
  bool Valid() const { return props_ != nullptr; }
  const std::u16string& Version() const { return version_; }

  bool ReadBoolProperty(std::string_view name) const;
  int32_t ReadIntProperty(std::string_view name) const;
  uint32_t ReadDwordProperty(std::string_view name) const;
  // With the report variables expanded (FrozenMsg excepted).
  std::u16string ReadTextProperty(std::string_view name) const;
  // False without a resource, or when the stored record has another kind.
  bool WriteBoolProperty(std::string_view name, bool value);
  bool WriteIntProperty(std::string_view name, int32_t value);
  bool WriteDwordProperty(std::string_view name, uint32_t value);
  bool WriteTextProperty(std::string_view name, std::u16string_view value);

#define VT_QE_BOOL(N)            \
  bool N() const {               \
    return ReadBoolProperty(#N); \
  }                              \
  void Set##N(bool v) {          \
    WriteBoolProperty(#N, v);    \
  }
#define VT_QE_INT(N)            \
  int32_t N() const {           \
    return ReadIntProperty(#N); \
  }                             \
  void Set##N(int32_t v) {      \
    WriteIntProperty(#N, v);    \
  }
#define VT_QE_TEXT(N)                  \
  std::u16string N() const {           \
    return ReadTextProperty(#N);       \
  }                                    \
  void Set##N(std::u16string_view v) { \
    WriteTextProperty(#N, v);          \
  }
#define VT_QE_NARROW(N)  \
  std::string N() const; \
  void Set##N(std::string_view v);
#define VT_QE_MODULE_BOOL(N)     \
  bool N() const {               \
    return ReadBoolProperty(#N); \
  }
#define VT_QE_MODULE_INT(N)     \
  int32_t N() const {           \
    return ReadIntProperty(#N); \
  }
  VT_QE_BOOL_SETTINGS(VT_QE_BOOL)
  VT_QE_INT_SETTINGS(VT_QE_INT)
  VT_QE_TEXT_SETTINGS(VT_QE_TEXT)
  VT_QE_NARROW_TEXT_SETTINGS(VT_QE_NARROW)
  VT_QE_MODULE_BOOL_SETTINGS(VT_QE_MODULE_BOOL)
  VT_QE_MODULE_INT_SETTINGS(VT_QE_MODULE_INT)
#undef VT_QE_BOOL
#undef VT_QE_INT
#undef VT_QE_TEXT
#undef VT_QE_NARROW
#undef VT_QE_MODULE_BOOL
#undef VT_QE_MODULE_INT

  // The mail server; VT_SMTP_SERVER ("host:port") replaces both for every module, when the
  // environment is the process's own (not a user's behind pkexec or sudo).
  std::string SmtpServer() const;
  void SetSmtpServer(std::string_view v) {
    WriteTextProperty("SmtpServer", base::FromUtf8(v));
  }
  int32_t SmtpPort() const;
  void SetSmtpPort(int32_t v) {
    WriteIntProperty("SmtpPort", v);
  }

  // The module has settings of its own (NoSettings is false).
  bool HasOwnSettings() const {
    return !ReadBoolProperty("NoSettings");
  }
  bool NoMinDebugInfo() const {
    return ReadTextProperty("MinDebugInfo").empty();
  }
  bool CrashOnOverrun() const;
  bool CrashOnUnderrun() const;

  // Plug-ins named in the "|"-separated Plugins list.
  bool PluginEnabled(std::u16string_view name) const;
  void SetPluginEnabled(std::u16string_view name, bool on);

  // The AddFields and AddAttachs settings as lists that write themselves back when changed.
  std::shared_ptr<TIQEFields> AddFields();
  std::shared_ptr<TIQEAttachments> AddAttachs();

  // The first numbered assistant called `name`, without "ScrShotForm" when no screenshot is
  // wanted; nothing when there is none of that name.
  std::optional<AssistantDefinition> Assistant(std::u16string_view name) const;

  // Remembers what the user entered into the completed forms of an assistant, and fills a new
  // assistant from it.
  void StoreFormInput(const AssistantFormsAccess& assistant);
  void RestoreFormInput(AssistantFormsAccess& assistant);

  // Reads the module's resource again.
  void Reload() {
    ReloadModuleSettings(props_);
  }

 protected:
  // An exception object: writes go to a list of its own, reads look there first and never ask
  // the main settings.
  TIQESettings(ModuleHandle module, bool own_list);
  // Whether the assistants of this object include the screenshot form.
  virtual bool WantsScreenshot() const {
    return ScrShotDepth() != 0;
  }
  // The report variables for the texts of this object.
  virtual ReportVars TextVars() const;

 private:
  struct Found {
    PropKind kind;
    bool boolean;
    int32_t integer;
    std::u16string text;
  };
  bool IsMain() const;
  std::optional<Found> Lookup(std::string_view name) const;
  std::optional<Found> Resolve(std::string_view name) const;
  template <class Store>
  bool Write(std::string_view name, PropKind kind, Store store);

  ModuleHandle module_;
  ModuleProperties* props_ = nullptr;
  std::optional<std::vector<SettingsProperty>> own_;
  mutable std::mutex own_lock_;
  std::u16string version_;
  std::shared_ptr<TIQEFields> add_fields_;
  std::shared_ptr<TIQEAttachments> add_attachs_;
  std::shared_ptr<TIQEFields> form_cache_;
  std::mutex lists_lock_;
};

// The variable that points mail delivery at a server of one's own, and its host and port; nothing
// when it is unset or not "host:port" with a port of 1 to 65535.
inline constexpr char kSmtpServerVariable[] = "VT_SMTP_SERVER";
struct SmtpServerOverride {
  std::string host;
  int32_t port;
};
std::optional<SmtpServerOverride> SmtpServerFromEnvironment();

using QESettingsPtr = std::shared_ptr<TIQESettings>;

// The main settings: those of the reporter's own module (the executable), made once at start-up;
// every other module falls back to them.
void SetMainSettings(QESettingsPtr settings);
QESettingsPtr MainSettings();

// The settings of a module (0: the executable); one without settings of its own is replaced by
// the settings module the search finds, when that has settings of its own.
QESettingsPtr GetModuleSettings(ModuleHandle module);
// The settings of the module that holds `address`, else of a settings module, else the reporter's.
QESettingsPtr GetModuleSettingsOf(const void* address);
// The reporter's own module when it has settings of its own, else the first module with a
// resource, replaced by the first that has settings of its own; nullptr when none carries one.
QESettingsPtr FindSettingsModule();

}  // namespace vt::crash
