/*
 * Reads and writes the named settings of one module and builds richer objects from them. A read
 * tries the object's own list, the module's shared list and, for main settings or objects with an
 * own list, the built-in default; other objects then ask the main settings. A write goes to the
 * own list if there is one, else to the module's list. Fields, attachments, plugins and assistants
 * are packed into text properties with separator characters and split on demand. The free
 * functions at the end choose which module's settings object a caller gets.
 */
#include "crash/core/qe_settings.h"

#include <link.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>

#include "base/invoking_user.h"
#include "base/text.h"
#include "crash/core/module_paths.h"
#include "crash/core/qel_strings.h"
#include "crash/core/settings_defaults.h"

namespace vt::crash {
namespace {

// Guards the pointer only. MainSettings hands out a shared copy, so a caller's object stays alive
// when another one is set meanwhile.
std::mutex main_lock;
QESettingsPtr main_settings;

// The result points into the vector, so it is good only while the caller holds that list's lock
// and adds nothing to it.
const SettingsProperty* FirstNamed(const std::vector<SettingsProperty>& props,
                                   std::string_view name) {
  for (const SettingsProperty& p : props)
    if (p.name == name) return &p;
  return nullptr;
}

// Splits at `sep`, keeping empty parts.
std::vector<std::u16string> Split(std::u16string_view text, char16_t sep) {
  // The result has at least one part: an empty text gives one empty part, and "a||b" gives three.
  // Callers rely on this when they use parts[0] unchecked.
  std::vector<std::u16string> parts;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(sep, from);
    parts.emplace_back(text.substr(from, at == std::u16string_view::npos ? at : at - from));
    if (at == std::u16string_view::npos) return parts;
    from = at + 1;
  }
}

std::u16string Join(const std::vector<std::u16string>& parts, char16_t sep) {
  std::u16string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

std::string Narrow(const std::u16string& text) {
  return base::ToUtf8(text);
}

// Copies from our own address space through the kernel, so an address that is not mapped
// fails instead of faulting.
bool ReadOwnMemory(uintptr_t address, void* out, size_t size) {
  iovec local{out, size};
  iovec remote{reinterpret_cast<void*>(address), size};
  // A short read counts as a failure too, so the caller never uses a half-filled value.
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

int FirstLoadBias(dl_phdr_info* info, size_t, void* data) {
  *static_cast<uintptr_t*>(data) = info->dlpi_addr;
  // A non-zero result stops the walk after the first object, which is the main program.
  return 1;
}

// The 8-bit text that the pointer at `module` + `offset` points to, up to its zero byte (at most
// 255 characters); empty when either cannot be read.
std::u16string VersionTextAt(ModuleHandle module, int32_t offset) {
  uintptr_t base = module;
  if (module == 0) dl_iterate_phdr(FirstLoadBias, &base);
  // The offset is sign-extended before the addition, so -8 wraps around to base - 8. What lies
  // there is a pointer, which is read first and then followed.
  uintptr_t text = 0;
  if (!ReadOwnMemory(base + static_cast<uintptr_t>(static_cast<intptr_t>(offset)), &text,
                     sizeof text))
    return {};
  std::string out;
  // Bytes are fetched singly so that nothing past the zero byte is touched, as the next page may
  // be unmapped. A failed read leaves the last character in c, which is how the test after the
  // loop tells unmapped memory from a proper end. A text that reaches 255 characters is cut, not
  // refused.
  char c = 1;
  while (out.size() < 255 && ReadOwnMemory(text + out.size(), &c, 1) && c != '\0') out.push_back(c);
  if (out.size() < 255 && c != '\0') return {};  // the text ran into unmapped memory
  return base::FromLatin1(out);
}

}  // namespace

TIQESettings::TIQESettings(ModuleHandle module) : TIQESettings(module, false) {}

TIQESettings::TIQESettings(ModuleHandle module, bool own_list)
    : module_(module), props_(ReferenceModuleSettings(module)) {
  // The presence of this list, even while it is empty, redirects writes to it and makes Lookup
  // fall back to the built-in defaults.
  if (own_list) own_.emplace();
  if (props_ == nullptr) return;
  // The offset is copied out under the lock, and the module's memory is read after its release.
  // The version text is fetched once, here, and later expansions use the stored copy.
  std::optional<int32_t> version_var;
  {
    std::lock_guard guard(props_->lock);
    const SettingsProperty* p = FirstNamed(props_->properties, "VersionVar");
    if (p != nullptr && p->kind == PropKind::kInteger) version_var = p->integer;
  }
  if (version_var) version_ = VersionTextAt(module_, *version_var);
}

TIQESettings::~TIQESettings() {
  // Callers may still share these lists after this object is gone; detaching them keeps a later
  // change from writing through a dead pointer. It comes before props_ is given up, since an
  // attached list still writes there.
  if (add_fields_) add_fields_->ClearSettingsParent();
  if (add_attachs_) add_attachs_->ClearSettingsParent();
  DereferenceModuleSettings(props_);
}

bool TIQESettings::IsMain() const {
  const QESettingsPtr main = MainSettings();
  // Without main settings every object counts as main, which keeps Resolve from following a null
  // pointer. The comparison is by module, so several objects of the main module all qualify.
  return !main || main->module_ == module_;
}

// This object's own value: its own list, its module's list, then (for the main settings and
// exception objects) the built-in default.
std::optional<TIQESettings::Found> TIQESettings::Lookup(std::string_view name) const {
  // Copies the value, so that it stays usable after the list's lock is released.
  auto from = [](const SettingsProperty& p) { return Found{p.kind, p.boolean, p.integer, p.text}; };
  if (own_) {
    std::lock_guard guard(own_lock_);
    if (const SettingsProperty* p = FirstNamed(*own_, name)) return from(*p);
  }
  if (props_ != nullptr) {
    std::lock_guard guard(props_->lock);
    if (const SettingsProperty* p = FirstNamed(props_->properties, name)) return from(*p);
  }
  // Other objects must report a miss here: a built-in default returned at this point would hide
  // the value set in the main settings.
  if (own_ || IsMain()) {
    if (const SettingsDefault* d = FindSettingsDefault(name))
      return Found{d->kind, d->boolean, d->integer, base::FromLatin1(d->text)};
  }
  return std::nullopt;
}

std::optional<TIQESettings::Found> TIQESettings::Resolve(std::string_view name) const {
  if (std::optional<Found> found = Lookup(name)) return found;
  if (own_ || IsMain()) return std::nullopt;
  // Calls Lookup rather than Resolve, so the search ends there. A module without "SmtpPort" thus
  // gets the main settings' port, or the default if they have none either.
  return MainSettings()->Lookup(name);
}

bool TIQESettings::ReadBoolProperty(std::string_view name) const {
  const std::optional<Found> f = Resolve(name);
  return f && f->boolean;
}

int32_t TIQESettings::ReadIntProperty(std::string_view name) const {
  const std::optional<Found> f = Resolve(name);
  return f ? f->integer : 0;
}

// Shares the signed 32-bit storage with the integer properties: 4294967295 is kept as -1 and comes
// back unchanged through the cast.
uint32_t TIQESettings::ReadDwordProperty(std::string_view name) const {
  return static_cast<uint32_t>(ReadIntProperty(name));
}

std::u16string TIQESettings::ReadTextProperty(std::string_view name) const {
  std::optional<Found> f = Resolve(name);
  if (!f) return {};
  // Expansion works on the copy that Resolve returned, so reading leaves the placeholders in the
  // stored text. FrozenMsg is handed out with its placeholders still in it.
  if (name != "FrozenMsg") ExpandReportVars(f->text, TextVars());
  return std::move(f->text);
}

ReportVars TIQESettings::TextVars() const {
  ReportVars vars = SystemReportVars(GetModulePath(module_), nullptr);
  // Only an exception fills these; a plain settings object leaves them standing.
  vars.except_class = u"%exceptClass%";
  vars.except_message = u"%exceptMsg%";
  vars.error_details = u"%errorDetails%";
  vars.bug_report = u"%bugReport%";
  // The text is captured by value, so the function still works when the vars outlive this object.
  if (!version_.empty()) vars.module_version = [v = version_] { return v; };
  return vars;
}

// Changes the first property of that name or appends a new one. A property keeps its kind: writing
// an integer to an existing text property returns false and changes nothing. `store` runs under
// the list's lock, so it must not read or write settings itself.
template <class Store>
bool TIQESettings::Write(std::string_view name, PropKind kind, Store store) {
  auto write = [&](std::vector<SettingsProperty>& props) {
    for (SettingsProperty& p : props) {
      if (p.name != name) continue;
      if (p.kind != kind) return false;
      store(p);
      return true;
    }
    SettingsProperty& p = props.emplace_back();
    p.name = std::string(name);
    p.kind = kind;
    store(p);
    return true;
  };
  if (own_) {
    std::lock_guard guard(own_lock_);
    return write(*own_);
  }
  if (props_ == nullptr) return false;
  std::lock_guard guard(props_->lock);
  return write(props_->properties);
}

bool TIQESettings::WriteBoolProperty(std::string_view name, bool value) {
  return Write(name, PropKind::kBoolean, [&](SettingsProperty& p) { p.boolean = value; });
}

bool TIQESettings::WriteIntProperty(std::string_view name, int32_t value) {
  return Write(name, PropKind::kInteger, [&](SettingsProperty& p) { p.integer = value; });
}

bool TIQESettings::WriteDwordProperty(std::string_view name, uint32_t value) {
  return WriteIntProperty(name, static_cast<int32_t>(value));
}

bool TIQESettings::WriteTextProperty(std::string_view name, std::u16string_view value) {
  return Write(name, PropKind::kText, [&](SettingsProperty& p) { p.text = value; });
}

std::string TIQESettings::HttpServer() const {
  return Narrow(ReadTextProperty("HttpServer"));
}
void TIQESettings::SetHttpServer(std::string_view v) {
  WriteTextProperty("HttpServer", base::FromUtf8(v));
}
std::string TIQESettings::SmtpServer() const {
  if (std::optional<SmtpServerOverride> own = SmtpServerFromEnvironment()) return own->host;
  return Narrow(ReadTextProperty("SmtpServer"));
}

int32_t TIQESettings::SmtpPort() const {
  if (std::optional<SmtpServerOverride> own = SmtpServerFromEnvironment()) return own->port;
  return ReadIntProperty("SmtpPort");
}

std::optional<SmtpServerOverride> SmtpServerFromEnvironment() {
  // A user who started root through pkexec or sudo must not choose where root sends reports.
  if (!base::EnvironmentIsOwn()) return std::nullopt;
  const char* value = std::getenv(kSmtpServerVariable);
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  // The last colon separates the port, so a host may contain colons itself: "::1:25" gives host
  // "::1" and port 25.
  const size_t colon = text.rfind(':');
  // The colon and at most five digits make six characters, so the number below cannot exceed 99999
  // and the sum cannot overflow. Any malformed value makes the whole variable count as unset, and
  // the stored settings apply.
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size() ||
      text.size() - colon > 6)
    return std::nullopt;
  int32_t port = 0;
  for (char c : text.substr(colon + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return SmtpServerOverride{std::string(text.substr(0, colon)), port};
}

// CrashOnBuffer switches the check on and CrashOnUnderrun picks the side, so with both set only
// the underrun variant is reported, and without CrashOnBuffer neither is.
bool TIQESettings::CrashOnOverrun() const {
  return ReadBoolProperty("CrashOnBuffer") && !ReadBoolProperty("CrashOnUnderrun");
}

bool TIQESettings::CrashOnUnderrun() const {
  return ReadBoolProperty("CrashOnBuffer") && ReadBoolProperty("CrashOnUnderrun");
}

bool TIQESettings::PluginEnabled(std::u16string_view name) const {
  for (const std::u16string& p : Split(ReadTextProperty("Plugins"), u'|'))
    if (p == name) return true;
  return false;
}

void TIQESettings::SetPluginEnabled(std::u16string_view name, bool on) {
  if (PluginEnabled(name) == on) return;
  std::vector<std::u16string> kept;
  // Empty parts are dropped because an empty setting splits into one of them: enabling "X" there
  // must give "X", not "|X". Each occurrence of the name goes as well, so enabling leaves exactly
  // one, at the end.
  for (std::u16string& p : Split(ReadTextProperty("Plugins"), u'|'))
    if (!p.empty() && p != name) kept.push_back(std::move(p));
  if (on) kept.emplace_back(name);
  WriteTextProperty("Plugins", Join(kept, u'|'));
}

std::shared_ptr<TIQEFields> TIQESettings::AddFields() {
  std::lock_guard guard(lists_lock_);
  if (add_fields_) return add_fields_;
  add_fields_ = std::make_shared<TIQEFields>();
  add_fields_->AcceptData();
  for (const std::u16string& item : Split(ReadTextProperty("AddFields"), u'|')) {
    const std::vector<std::u16string> parts = Split(item, u'=');
    // An item without '=' arrives with empty content, which SetContents treats as a deletion, so
    // it adds no field.
    add_fields_->SetContents(parts[0], parts.size() > 1 ? parts[1] : std::u16string());
  }
  // Attached only after the loading; otherwise each SetContents above would write a partly filled
  // list back over the property being read.
  add_fields_->SetSettingsParent(this);
  return add_fields_;
}

std::shared_ptr<TIQEAttachments> TIQESettings::AddAttachs() {
  std::lock_guard guard(lists_lock_);
  if (add_attachs_) return add_attachs_;
  add_attachs_ = CreateQEAttachments();
  for (const std::u16string& item : Split(ReadTextProperty("AddAttachs"), u'|')) {
    std::vector<std::u16string> parts = Split(item, u'>');
    // Pads short items, so "a>b" yields two empty strings for the last two arguments instead of an
    // access past the end.
    parts.resize(std::max<size_t>(parts.size(), 4));
    add_attachs_->Add(parts[0], parts[1], parts[2], parts[3]);
  }
  add_attachs_->SetSettingsParent(this);
  return add_attachs_;
}

std::optional<AssistantDefinition> TIQESettings::Assistant(std::u16string_view name) const {
  for (int n = 1;; ++n) {
    const std::u16string text = ReadTextProperty("Assistant" + std::to_string(n));
    // The numbering must have no gaps: with Assistant1 and Assistant3 set but Assistant2 empty,
    // the search stops at 2 and the third is not found.
    if (text.empty()) return std::nullopt;
    std::vector<std::u16string> parts = Split(text, u'|');
    if (parts[0] != name) continue;
    AssistantDefinition def{parts[0], parts.size() > 1 ? parts[1] : std::u16string(), {}};
    const bool screenshot = WantsScreenshot();
    for (size_t i = 2; i < parts.size(); ++i)
      if (screenshot || parts[i] != u"ScrShotForm") def.forms.push_back(std::move(parts[i]));
    return def;
  }
}

void TIQESettings::StoreFormInput(const AssistantFormsAccess& assistant) {
  std::lock_guard guard(lists_lock_);
  if (!form_cache_) {
    form_cache_ = std::make_shared<TIQEFields>();
    form_cache_->AcceptData();
  }
  for (int form = 0; form < assistant.FormCount(); ++form) {
    // Input is remembered only from forms whose modal result is 1. The key is the input's name
    // alone, so equal names on different forms share one value. The cache has no settings parent
    // and so is not written to any property.
    if (assistant.ModalResult(form) != 1) continue;
    for (const AssistantInput& in : assistant.Inputs(form)) {
      const bool box = in.kind == AssistantInput::Kind::kCheckBox;
      // A blank edit deletes the name: the cache keeps no empty contents.
      form_cache_->SetContents(in.name, box ? (in.checked ? u"+" : u"-") : in.text);
    }
  }
}

void TIQESettings::RestoreFormInput(AssistantFormsAccess& assistant) {
  std::lock_guard guard(lists_lock_);
  if (!form_cache_) return;
  for (int form = 0; form < assistant.FormCount(); ++form) {
    int found = 0;
    const std::vector<AssistantInput> inputs = assistant.Inputs(form);
    for (AssistantInput in : inputs) {
      if (form_cache_->FindItem(in.name) < 0) continue;
      ++found;
      const std::u16string cached = form_cache_->Contents(in.name);
      if (in.kind == AssistantInput::Kind::kCheckBox) {
        in.checked = cached == u"+";
      } else {
        in.text = cached;
      }
      assistant.SetInput(form, in);
    }
    // Continue gets the focus only if every input of the form was restored. With two of three
    // remembered, or a form without inputs, the focus is left alone.
    if (found > 0 && found == static_cast<int>(inputs.size()) && assistant.ContinueEnabled(form))
      assistant.FocusContinue(form);
  }
}

void SetMainSettings(QESettingsPtr settings) {
  std::lock_guard guard(main_lock);
  // May drop the last reference to the previous settings, whose destructor then runs under
  // main_lock and so must not call MainSettings.
  main_settings = std::move(settings);
}

QESettingsPtr MainSettings() {
  std::lock_guard guard(main_lock);
  return main_settings;
}

QESettingsPtr FindSettingsModule() {
  QESettingsPtr found;
  auto consider = [&](ModuleHandle module) {
    if (!FindSettingsResource(module)) return false;
    auto s = std::make_shared<TIQESettings>(module);
    // The first module with a resource is kept as a fallback, and a later one replaces it only if
    // it has own settings, which also ends the search. The result is null when no module has a
    // resource.
    if (!found || s->HasOwnSettings()) found = s;
    return found->HasOwnSettings();
  };
  if (consider(0)) return found;
  for (ModuleHandle module : LoadedModules())
    if (module != 0 && consider(module)) break;
  return found;
}

// The result is not null, but may belong to another module than the one asked for: a valid object
// without own settings gives way to a module that has them.
QESettingsPtr GetModuleSettings(ModuleHandle module) {
  auto s = std::make_shared<TIQESettings>(module);
  if (s->Valid() && !s->HasOwnSettings()) {
    QESettingsPtr other = FindSettingsModule();
    if (other && other->Valid() && other->HasOwnSettings()) return other;
  }
  return s;
}

QESettingsPtr GetModuleSettingsOf(const void* address) {
  QESettingsPtr s;
  const std::optional<ModuleHandle> module = ModuleOfAddress(address);
  if (module && *module != 0 && FindSettingsResource(*module))
    s = std::make_shared<TIQESettings>(*module);
  if (!s || !s->HasOwnSettings()) {
    QESettingsPtr other = FindSettingsModule();
    // A found module without own settings is taken only when the address gave no object at all; it
    // does not replace the settings of the address's own module.
    if (other && (!s || other->HasOwnSettings())) s = other;
  }
  return s ? s : std::make_shared<TIQESettings>(0);
}

}  // namespace vt::crash
