/*
 * Keeps one reference-counted property list per module, so callers that reference the same module
 * share one pointer. A list is built by finding the module's resource through a replaceable
 * lookup, parsing it as a settings stream and deciphering the passwords in it. The registry's lock
 * covers the map, the reference counts, the lookup and the message sink, while each list has a
 * lock of its own for its properties. Each successful reference must be matched by one
 * dereference, since the list is freed when the count reaches zero.
 */
#include "crash/core/settings_modules.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "base/builtin_resources.h"
#include "base/text.h"
#include "crash/core/settings_password.h"

namespace vt::crash {
namespace {

struct Registry {
  std::mutex lock;
  std::map<ModuleHandle, std::unique_ptr<ModuleProperties>> modules;
  SettingsResourceLookup lookup;
  SettingsMessageSink sink;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // lives as long as any reporter copy may call it
  return *registry;
}

std::optional<std::string> BuiltinLookup(ModuleHandle module) {
  if (module != 0) return std::nullopt;
  std::optional<std::string_view> bytes = base::FindBuiltinResource(kSettingsResourceName);
  if (!bytes) return std::nullopt;
  return std::string(*bytes);
}

void ShowMessage(const std::u16string& text) {
  SettingsMessageSink sink;
  {
    // The sink is copied under the lock and called after its release. A sink that sets another
    // sink or references settings would otherwise deadlock, as std::mutex is not recursive.
    std::lock_guard guard(TheRegistry().lock);
    sink = TheRegistry().sink;
  }
  if (sink) {
    sink(text);
  } else {
    std::fprintf(stderr, "qelExcept: %s\n", base::ToUtf8(text).c_str());
  }
}

// Of two records with the same name the first wins. The pointer goes into the vector, so it is
// good only until the vector grows or is replaced.
SettingsProperty* FirstNamed(std::vector<SettingsProperty>& props, std::string_view name) {
  for (SettingsProperty& p : props)
    if (p.name == name) return &p;
  return nullptr;
}

std::string FirstText(std::vector<SettingsProperty>& props, std::string_view name) {
  const SettingsProperty* p = FirstNamed(props, name);
  return p != nullptr && p->kind == PropKind::kText ? base::ToUtf8(p->text) : std::string();
}

// Replaces a stored password by its clear text, keyed by its server and account.
void DecipherPassword(std::vector<SettingsProperty>& props, std::string_view password,
                      std::string_view account, std::string_view server) {
  SettingsProperty* p = FirstNamed(props, password);
  if (p == nullptr || p->kind != PropKind::kText || p->text.empty()) return;
  // A missing or non-text server or account arrives here as an empty string. Deciphering then
  // fails and the property becomes empty, so the enciphered form is not left behind as if it were
  // the password.
  p->text = DecipherSettingsPassword(base::ToUtf8(p->text), FirstText(props, server),
                                     FirstText(props, account));
}

std::vector<SettingsProperty> LoadFor(ModuleHandle module) {
  std::optional<std::string> resource = FindSettingsResource(module);
  return resource ? LoadModuleProperties(*resource) : std::vector<SettingsProperty>{};
}

int AddModule(dl_phdr_info* info, size_t, void* data) {
  auto* out = static_cast<std::vector<ModuleHandle>*>(data);
  // A position-independent executable has a load address other than 0, so its address is replaced
  // to match the handle the registry uses for it.
  out->push_back(out->empty() ? 0 : info->dlpi_addr);  // the first one is the executable
  // Any other value would make dl_iterate_phdr stop after this module.
  return 0;
}

}  // namespace

void SetSettingsResourceLookup(SettingsResourceLookup lookup) {
  std::lock_guard guard(TheRegistry().lock);
  TheRegistry().lookup = std::move(lookup);
}

std::optional<std::string> FindSettingsResource(ModuleHandle module) {
  SettingsResourceLookup lookup;
  {
    std::lock_guard guard(TheRegistry().lock);
    lookup = TheRegistry().lookup;
  }
  return lookup ? lookup(module) : BuiltinLookup(module);
}

void SetSettingsMessageSink(SettingsMessageSink sink) {
  std::lock_guard guard(TheRegistry().lock);
  TheRegistry().sink = std::move(sink);
}

std::vector<SettingsProperty> LoadModuleProperties(std::string_view resource) {
  SettingsStreamResult read = ReadSettingsStream(resource);
  if (read.bad_type) ShowMessage(InvalidSettingsResourceText(*read.bad_type));
  std::vector<SettingsProperty>& props = read.properties;
  for (const SettingsPasswordKeys& keys : kSettingsPasswords)
    DecipherPassword(props, keys.password, keys.account, keys.server);
  // props is a reference to a member of read, so without the move the whole list would be copied.
  return std::move(props);
}

ModuleProperties* ReferenceModuleSettings(ModuleHandle module) {
  // This takes the registry's lock itself, so it has to come before the lock below. It runs on
  // every reference, also when the list is already loaded.
  if (!FindSettingsResource(module)) return nullptr;
  Registry& r = TheRegistry();
  std::unique_lock guard(r.lock);
  std::unique_ptr<ModuleProperties>& slot = r.modules[module];
  if (!slot) {
    guard.unlock();  // the lookup and the message sink take the lock themselves
    auto fresh = std::make_unique<ModuleProperties>();
    fresh->module = module;
    fresh->properties = LoadFor(module);
    guard.lock();
    // The slot is looked up again because another thread may have filled it meanwhile, or filled
    // and erased it, which leaves the earlier reference dangling. If two threads load the same
    // module at once, the second finds the first one's list, raises its count to 2 and drops its
    // own copy.
    std::unique_ptr<ModuleProperties>& again = r.modules[module];
    if (!again) again = std::move(fresh);
    ++again->references;
    return again.get();
  }
  ++slot->references;
  return slot.get();
}

void DereferenceModuleSettings(ModuleProperties* props) {
  if (props == nullptr) return;
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  // The count belongs to the registry's lock, not to props->lock. Erasing the entry destroys the
  // list, so the caller must not touch props after giving up its reference.
  if (--props->references == 0) r.modules.erase(props->module);
}

void ReloadModuleSettings(ModuleProperties* props) {
  if (props == nullptr) return;
  // Loading happens before the lock is taken, so readers wait only for the move and a message sink
  // runs without the list locked. If the resource is gone, the list becomes empty.
  std::vector<SettingsProperty> fresh = LoadFor(props->module);
  std::lock_guard guard(props->lock);
  props->properties = std::move(fresh);
}

std::optional<ModuleHandle> ModuleOfAddress(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr)
    return std::nullopt;
  return map->l_prev == nullptr ? 0 : map->l_addr;  // the first map is the executable's
}

std::vector<ModuleHandle> LoadedModules() {
  std::vector<ModuleHandle> modules;
  dl_iterate_phdr(AddModule, &modules);
  // The sort starts behind the executable to keep it first; the condition keeps begin() + 1 from
  // passing the end of an empty list.
  std::sort(modules.begin() + (modules.empty() ? 0 : 1), modules.end());
  return modules;
}

}  // namespace vt::crash
