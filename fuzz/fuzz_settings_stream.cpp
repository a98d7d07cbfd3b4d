// A crash-reporter settings resource, loaded as a module's settings are: the form stream read
// record by record and the stored passwords deciphered.
#include <cstdint>
#include <string>
#include <string_view>

#include "crash/core/settings_modules.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The internal-error message of a bad stream would go to standard error on every run.
  vt::crash::SetSettingsMessageSink([](const std::u16string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  return static_cast<int>(vt::crash::LoadModuleProperties(bytes).size() & 0);
}
