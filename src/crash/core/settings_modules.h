// The property lists of the modules that carry a settings resource, shared by every settings
// object of the process: read on a module's first reference, freed after its last.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crash/core/settings_stream.h"

namespace vt::crash {

// A module is named by its load address, 0 for the executable.
using ModuleHandle = uintptr_t;

// The name under which a module carries its settings.
inline constexpr std::string_view kSettingsResourceName = "TQELEXCEPT";

// Finds a module's settings resource. The built-in lookup gives the executable the resource
// linked into the program and every other module none; tests put their own in place.
using SettingsResourceLookup = std::function<std::optional<std::string>(ModuleHandle)>;
void SetSettingsResourceLookup(SettingsResourceLookup lookup);  // empty: the built-in one
std::optional<std::string> FindSettingsResource(ModuleHandle module);

// Where the reader's message boxes go ("Internal error: ...", caption "qelExcept"). Until the
// presenter sets its own, they are written to standard error.
using SettingsMessageSink = std::function<void(const std::u16string& text)>;
void SetSettingsMessageSink(SettingsMessageSink sink);  // empty: standard error

// One module's properties. The lock guards `properties` against a write or reload while it is
// read.
struct ModuleProperties {
  ModuleHandle module = 0;
  int references = 0;
  mutable std::mutex lock;
  std::vector<SettingsProperty> properties;
};

// The module's shared list, read on its first reference; nullptr when the module carries no
// settings resource.
ModuleProperties* ReferenceModuleSettings(ModuleHandle module);
void DereferenceModuleSettings(ModuleProperties* props);
// Reads the module's resource again in place.
void ReloadModuleSettings(ModuleProperties* props);

// Parses a resource and deciphers its passwords; a stream that stops early is reported to the
// message sink and keeps what was read before.
std::vector<SettingsProperty> LoadModuleProperties(std::string_view resource);

// The module whose image holds `address` (0 for the executable); nothing when none does.
std::optional<ModuleHandle> ModuleOfAddress(const void* address);
// Every loaded module: the executable (as 0) first, then the others in address order.
std::vector<ModuleHandle> LoadedModules();

}  // namespace vt::crash
