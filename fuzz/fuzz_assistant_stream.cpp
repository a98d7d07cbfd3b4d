// An assistant form resource, read as a form is made from it: the form stream object by
// object, every property applied to the form or its items.
#include <cstdint>
#include <string>
#include <string_view>

#include "crash/ui/assistant.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The internal-error message of a bad stream would go to standard error on every run.
  vt::crash::SetAssistantMessageSink([](const std::u16string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vt::crash::TNVForm form(nullptr, u"fuzz", 1, 1, nullptr);
  form.Load(bytes);
  return form.ItemCount() >= 3 ? 0 : 1;
}
