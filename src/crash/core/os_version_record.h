// The OS version as the reporter records and names it. The system's version tests see the
// Windows version the platform reports (10.0); the real distribution and kernel are for the
// report's readers and come from the system facts.
#pragma once

#include <cstdint>
#include <string>

namespace vt::crash {

struct OsVersionRecord {
  uint32_t major = 0, minor = 0, build = 0;
  std::u16string service_pack;
  bool is_9x = false;
  uint8_t edition_9x = 0;
  bool is_nt = false;
  uint8_t edition_nt = 0;
  uint8_t edition = 0;
  bool is_64bit = false;
  uint32_t service_pack_number = 0;
  std::u16string display_text;
};

// What the record is made from: the version record's fields and the system metrics that add
// to the display text.
struct OsVersionFacts {
  uint32_t platform = 2;  // 1 = the 9x family, 2 = NT
  uint32_t major = 0, minor = 0, build = 0;
  std::u16string service_pack;
  uint32_t service_pack_major = 0;
  uint8_t product_type = 1;  // 1 = workstation
  bool is_64bit = false;
  bool r2 = false, tablet_pc = false, starter = false, media_center = false;
};

OsVersionRecord MakeOsVersionRecord(const OsVersionFacts& facts);

// The edition's name ("Windows 7"; "None" for code 0).
const char16_t* OsEditionName(uint8_t edition);

// The record of the running system, made once.
const OsVersionRecord& GetOsVersionRecord();

}  // namespace vt::crash
