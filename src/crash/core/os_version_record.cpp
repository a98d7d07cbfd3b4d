/*
 * Turns raw version facts into a record with flags, an edition code and a display text.
 * GetOsVersionRecord gathers the facts once and hands them to MakeOsVersionRecord, which takes the
 * code from one of two functions, by platform family. Both families index a single name table, so
 * its order is tied to the numbers the two functions return.
 */
#include "crash/core/os_version_record.h"

#include "platform/sys/os_version.h"

namespace vt::crash {
namespace {

uint8_t Edition9x(const OsVersionFacts& f) {
  if (f.major < 4) return 0;
  if (f.major > 4 || f.minor > 90) return 6;
  if (f.minor < 10) return f.build <= 1000 ? 1 : 2;
  if (f.minor == 10) return f.build <= 2000 ? 3 : f.build <= 2700 ? 4 : 5;
  return 5;  // 4.11 - 4.90
}

uint8_t EditionNt(const OsVersionFacts& f) {
  const bool ws = f.product_type == 1;
  if (f.major < 4) return 7;
  if (f.major == 4) return 8;
  // Version 5.2 covers two names: a workstation gets 10 (Windows XP), any other product type 11
  // (Windows 2003).
  if (f.major == 5) return f.minor == 0 ? 9 : f.minor == 1 || ws ? 10 : 11;
  // The names alternate workstation and server from 12 on. A 6.1 server gives 12 + 2 + 1 = 15,
  // "Windows 2008 R2"; 6.3 and later fall through to 18.
  if (f.major == 6 && f.minor <= 2) return static_cast<uint8_t>(12 + 2 * f.minor + (ws ? 0 : 1));
  return 18;
}

}  // namespace

const char16_t* OsEditionName(uint8_t edition) {
  static constexpr const char16_t* kNames[] = {
      u"None",         u"Windows 95",   u"Windows 95 OSR-2", u"Windows 98",
      u"Windows 98 SE", u"Windows ME",  u"Windows 9x New",   u"Windows NT 3",
      u"Windows NT 4", u"Windows 2000", u"Windows XP",       u"Windows 2003",
      u"Windows Vista", u"Windows 2008", u"Windows 7",       u"Windows 2008 R2",
      u"Windows 8",    u"Windows Server 8", u"Windows NT New"};
  return edition < std::size(kNames) ? kNames[edition] : u"";
}

OsVersionRecord MakeOsVersionRecord(const OsVersionFacts& f) {
  OsVersionRecord r;
  r.major = f.major;
  r.minor = f.minor;
  r.is_9x = f.platform == 1;
  r.is_nt = f.platform == 2;
  r.build = r.is_9x ? (f.build & 0xFFFF) : f.build;
  r.service_pack = f.service_pack.substr(0, 128);
  // A platform that is neither 1 nor 2 keeps edition 0 and so the name "None".
  if (r.is_9x) r.edition = r.edition_9x = Edition9x(f);
  if (r.is_nt) r.edition = r.edition_nt = EditionNt(f);
  r.is_64bit = r.is_nt && f.is_64bit;
  r.service_pack_number = r.is_nt ? f.service_pack_major : 0;
  r.display_text = OsEditionName(r.edition);
  // For 6.1 on a 64-bit workstation with "Service Pack 1" the text becomes "Windows 7 x64 Service
  // Pack 1".
  if (r.is_nt) {
    if (f.r2) r.display_text += u" R2";
    if (f.tablet_pc) r.display_text += u" Tablet PC";
    if (f.starter) r.display_text += u" Starter";
    if (f.media_center && r.edition < 12) r.display_text += u" Media Center";
    if (r.is_64bit) r.display_text += u" x64";
    if (!r.service_pack.empty()) r.display_text += u" " + r.service_pack;
  }
  return r;
}

const OsVersionRecord& GetOsVersionRecord() {
  static const OsVersionRecord record = [] {
    sys::OsVersionInfoEx info{};
    info.dwOSVersionInfoSize = sizeof info;
    sys::GetOSVersionEx(info);
    OsVersionFacts f;
    f.platform = info.dwPlatformId;
    f.major = info.dwMajorVersion;
    f.minor = info.dwMinorVersion;
    f.build = info.dwBuildNumber;
    // Stops at the first zero or at the end of the array, so a full array needs no terminator.
    for (char16_t c : info.szCSDVersion) {
      if (c == 0) break;
      f.service_pack.push_back(c);
    }
    f.service_pack_major = info.wServicePackMajor;
    f.product_type = info.wProductType;
    f.is_64bit = sizeof(void*) == 8;  // the program is built for x86-64 only
    return MakeOsVersionRecord(f);
  }();
  return record;
}

}  // namespace vt::crash
