// An INI file read through both readers: the settings file (read from disk at every call) and
// the in-memory reader of language files. Every section and key found is read back as text,
// integer and flag. The settings reader parses the whole file at every call, so it reads back only
// the first keys, which keeps one input's work linear in its size.
#include <cstdint>
#include <string_view>

#include "base/ini_file.h"
#include "base/mem_ini_file.h"
#include "base/string_list.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt::base;
  const MemIniFile language =
      MemIniFile::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const IniFile settings(FromUtf8(vt::fuzz::Input().Fill(data, size)));
  int settings_reads = 64;
  StringList sections;
  language.ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    const String section = sections[s];
    StringList keys;
    language.ReadSection(section, keys);
    if (settings_reads-- > 0) {
      StringList settings_keys;
      settings.ReadSection(section, settings_keys);
    }
    for (int k = 0; k < keys.Count(); ++k) {
      const String key = keys[k];
      language.ReadString(section, key, u"");
      language.ReadInteger(section, key, 7);
      language.ReadBool(section, key, false);
      if (settings_reads-- > 0) {
        settings.ReadString(section, key, u"");
        settings.ReadInteger(section, key, 7);
      }
    }
  }
  return 0;
}
