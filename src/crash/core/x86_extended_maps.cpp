// The three-byte opcode maps (0F 38, 0F 3A) and the names of VEX and EVEX encoded instructions.
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "crash/core/x86_tables.h"

namespace vt::crash::x86 {
namespace {

constexpr Entry kInvalid{nullptr, {kNone, kNone, kNone}, 0, 0};

// How an opcode of the three-byte maps takes its prefixes and operands.
enum class Form {
  kMmxXmm,   // MMX without a prefix, XMM with 66 (the SSSE3 rows)
  kXmm,      // 66 only, XMM register and XMM r/m
  kXmmNone,  // no prefix only, XMM register and XMM r/m (SHA)
};

struct Name {
  uint8_t opcode;
  const char* name;
  Form form;
};

constexpr Name kMap38[] = {
    {0x00, "pshufb", Form::kMmxXmm},      {0x01, "phaddw", Form::kMmxXmm},
    {0x02, "phaddd", Form::kMmxXmm},      {0x03, "phaddsw", Form::kMmxXmm},
    {0x04, "pmaddubsw", Form::kMmxXmm},   {0x05, "phsubw", Form::kMmxXmm},
    {0x06, "phsubd", Form::kMmxXmm},      {0x07, "phsubsw", Form::kMmxXmm},
    {0x08, "psignb", Form::kMmxXmm},      {0x09, "psignw", Form::kMmxXmm},
    {0x0A, "psignd", Form::kMmxXmm},      {0x0B, "pmulhrsw", Form::kMmxXmm},
    {0x10, "pblendvb", Form::kXmm},       {0x14, "blendvps", Form::kXmm},
    {0x15, "blendvpd", Form::kXmm},       {0x17, "ptest", Form::kXmm},
    {0x1C, "pabsb", Form::kMmxXmm},       {0x1D, "pabsw", Form::kMmxXmm},
    {0x1E, "pabsd", Form::kMmxXmm},       {0x20, "pmovsxbw", Form::kXmm},
    {0x21, "pmovsxbd", Form::kXmm},       {0x22, "pmovsxbq", Form::kXmm},
    {0x23, "pmovsxwd", Form::kXmm},       {0x24, "pmovsxwq", Form::kXmm},
    {0x25, "pmovsxdq", Form::kXmm},       {0x28, "pmuldq", Form::kXmm},
    {0x29, "pcmpeqq", Form::kXmm},        {0x2A, "movntdqa", Form::kXmm},
    {0x2B, "packusdw", Form::kXmm},       {0x30, "pmovzxbw", Form::kXmm},
    {0x31, "pmovzxbd", Form::kXmm},       {0x32, "pmovzxbq", Form::kXmm},
    {0x33, "pmovzxwd", Form::kXmm},       {0x34, "pmovzxwq", Form::kXmm},
    {0x35, "pmovzxdq", Form::kXmm},       {0x37, "pcmpgtq", Form::kXmm},
    {0x38, "pminsb", Form::kXmm},         {0x39, "pminsd", Form::kXmm},
    {0x3A, "pminuw", Form::kXmm},         {0x3B, "pminud", Form::kXmm},
    {0x3C, "pmaxsb", Form::kXmm},         {0x3D, "pmaxsd", Form::kXmm},
    {0x3E, "pmaxuw", Form::kXmm},         {0x3F, "pmaxud", Form::kXmm},
    {0x40, "pmulld", Form::kXmm},         {0x41, "phminposuw", Form::kXmm},
    {0xC8, "sha1nexte", Form::kXmmNone},  {0xC9, "sha1msg1", Form::kXmmNone},
    {0xCA, "sha1msg2", Form::kXmmNone},   {0xCB, "sha256rnds2", Form::kXmmNone},
    {0xCC, "sha256msg1", Form::kXmmNone}, {0xCD, "sha256msg2", Form::kXmmNone},
    {0xCF, "gf2p8mulb", Form::kXmm},      {0xDB, "aesimc", Form::kXmm},
    {0xDC, "aesenc", Form::kXmm},         {0xDD, "aesenclast", Form::kXmm},
    {0xDE, "aesdec", Form::kXmm},         {0xDF, "aesdeclast", Form::kXmm},
};

constexpr Name kMap3A[] = {
    {0x08, "roundps", Form::kXmm},
    {0x09, "roundpd", Form::kXmm},
    {0x0A, "roundss", Form::kXmm},
    {0x0B, "roundsd", Form::kXmm},
    {0x0C, "blendps", Form::kXmm},
    {0x0D, "blendpd", Form::kXmm},
    {0x0E, "pblendw", Form::kXmm},
    {0x0F, "palignr", Form::kMmxXmm},
    {0x40, "dpps", Form::kXmm},
    {0x41, "dppd", Form::kXmm},
    {0x42, "mpsadbw", Form::kXmm},
    {0x44, "pclmulqdq", Form::kXmm},
    {0x60, "pcmpestrm", Form::kXmm},
    {0x61, "pcmpestri", Form::kXmm},
    {0x62, "pcmpistrm", Form::kXmm},
    {0x63, "pcmpistri", Form::kXmm},
    {0xCC, "sha1rnds4", Form::kXmmNone},
    {0xCE, "gf2p8affineqb", Form::kXmm},
    {0xCF, "gf2p8affineinvqb", Form::kXmm},
    {0xDF, "aeskeygenassist", Form::kXmm},
};

// [map 2 or 3][opcode][prefix]
using ThreeByteTable = std::array<std::array<std::array<Entry, 4>, 256>, 2>;

void PutRows(ThreeByteTable& t, int map, const Name* names, size_t count, bool immediate) {
  const Operand imm = immediate ? kIb : kNone;
  for (size_t i = 0; i < count; ++i) {
    auto& row = t[size_t(map - 2)][names[i].opcode];
    const char* n = names[i].name;
    switch (names[i].form) {
      case Form::kMmxXmm:
        row[0] = row[1] = Entry{n, {kPq, kQq, imm}, kMmxXmm, 0};
        break;
      case Form::kXmm:
        row[1] = Entry{n, {kVx, kWx, imm}, 0, 0};
        break;
      case Form::kXmmNone:
        row[0] = Entry{n, {kVx, kWx, imm}, 0, 0};
        break;
    }
  }
}

const ThreeByteTable& ThreeByteTables() {
  static const ThreeByteTable table = [] {
    ThreeByteTable t;
    for (auto& map : t)
      for (auto& row : map) row.fill(kInvalid);
    PutRows(t, 2, kMap38, std::size(kMap38), false);
    PutRows(t, 3, kMap3A, std::size(kMap3A), true);
    auto& m38 = t[0];
    m38[0xF0][0] = m38[0xF0][1] = Entry{"movbe", {kGv, kMy, kNone}, 0, 0};
    m38[0xF1][0] = m38[0xF1][1] = Entry{"movbe", {kMy, kGv, kNone}, 0, 0};
    m38[0xF0][2] = Entry{"crc32", {kGy, kEb, kNone}, 0, 0};
    m38[0xF1][2] = Entry{"crc32", {kGy, kEv, kNone}, 0, 0};
    m38[0xF6][1] = Entry{"adcx", {kGy, kEy, kNone}, 0, 0};
    m38[0xF6][3] = Entry{"adox", {kGy, kEy, kNone}, 0, 0};
    auto& m3a = t[1];
    m3a[0x14][1] = Entry{"pextrb", {kEd, kVx, kIb}, 0, 0};
    m3a[0x15][1] = Entry{"pextrw", {kEd, kVx, kIb}, 0, 0};
    m3a[0x16][1] = Entry{"pextrd/pextrq", {kEy, kVx, kIb}, kRexWName, 0};
    m3a[0x17][1] = Entry{"extractps", {kEd, kVx, kIb}, 0, 0};
    m3a[0x20][1] = Entry{"pinsrb", {kVx, kEd, kIb}, 0, 0};
    m3a[0x21][1] = Entry{"insertps", {kVx, kWd, kIb}, 0, 0};
    m3a[0x22][1] = Entry{"pinsrd/pinsrq", {kVx, kEy, kIb}, kRexWName, 0};
    return t;
  }();
  return table;
}

// Names that only the VEX forms have (AVX2, BMI1, BMI2), by map and opcode; pp-dependent ones
// list one name per pp (none, 66, F3, F2).
struct VexName {
  int map;
  uint8_t opcode;
  std::array<const char*, 4> byPp;  // a single name in [0] stands for every pp
  std::array<const char*, 4> forms = {};  // operand forms (see VexOperandForm), as byPp
};

constexpr VexName kVexOnly[] = {
    {2, 0x13, {"vcvtph2ps"}, {"VX"}},
    {2, 0x16, {"vpermps"}, {"VHW"}},
    {2, 0x18, {"vbroadcastss"}, {"Vd"}},
    {2, 0x19, {"vbroadcastsd"}, {"Vq"}},
    {2, 0x1A, {"vbroadcastf128"}, {"VX"}},
    {2, 0x2C, {"vmaskmovps"}, {"VHW"}},
    {2, 0x2D, {"vmaskmovpd"}, {"VHW"}},
    {2, 0x36, {"vpermd"}, {"VHW"}},
    {2, 0x45, {"vpsrlvd"}, {"VHW"}},
    {2, 0x46, {"vpsravd"}, {"VHW"}},
    {2, 0x47, {"vpsllvd"}, {"VHW"}},
    {2, 0x58, {"vpbroadcastd"}, {"Vd"}},
    {2, 0x59, {"vpbroadcastq"}, {"Vq"}},
    {2, 0x5A, {"vbroadcasti128"}, {"VX"}},
    {2, 0x78, {"vpbroadcastb"}, {"Vb"}},
    {2, 0x79, {"vpbroadcastw"}, {"Vw"}},
    {2, 0x8C, {"vpmaskmovd"}, {"VHW"}},
    {2, 0x8E, {"vpmaskmovd"}, {"WHV"}},
    {2, 0x90, {"vpgatherdd"}},
    {2, 0x91, {"vpgatherqd"}},
    {2, 0x92, {"vgatherdps"}},
    {2, 0x93, {"vgatherqps"}},
    {2, 0xF2, {"andn"}, {"GBE"}},
    {2, 0xF5, {"bzhi", nullptr, "pext", "pdep"}, {"GEB", nullptr, "GBE", "GBE"}},
    {2, 0xF6, {nullptr, nullptr, nullptr, "mulx"}, {nullptr, nullptr, nullptr, "GBE"}},
    {2, 0xF7, {"bextr", "shlx", "sarx", "shrx"}, {"GEB", "GEB", "GEB", "GEB"}},
    {3, 0x00, {"vpermq"}, {"VWI"}},
    {3, 0x01, {"vpermpd"}, {"VWI"}},
    {3, 0x02, {"vpblendd"}, {"VHWI"}},
    {3, 0x04, {"vpermilps"}, {"VWI"}},
    {3, 0x05, {"vpermilpd"}, {"VWI"}},
    {3, 0x06, {"vperm2f128"}, {"VHWI"}},
    {3, 0x18, {"vinsertf128"}, {"VHXI"}},
    {3, 0x19, {"vextractf128"}, {"XVI"}},
    {3, 0x1D, {"vcvtps2ph"}, {"XVI"}},
    {3, 0x38, {"vinserti128"}, {"VHXI"}},
    {3, 0x39, {"vextracti128"}, {"XVI"}},
    {3, 0x46, {"vperm2i128"}, {"VHWI"}},
    {3, 0x4A, {"vblendvps"}, {"VHWL"}},
    {3, 0x4B, {"vblendvpd"}, {"VHWL"}},
    {3, 0x4C, {"vpblendvb"}, {"VHWL"}},
    {3, 0xF0, {nullptr, nullptr, nullptr, "rorx"}, {nullptr, nullptr, nullptr, "GEI"}},
};

// pp as the prefix tables count it: none, 66, F2, F3 (pp is none, 66, F3, F2).
int PrefixIndex(int pp) {
  return pp == 2 ? 3 : pp == 3 ? 2 : pp;
}

// "v" before each alternative of a legacy name ("movd/movq" becomes "vmovd/vmovq").
std::string WithV(std::string_view name) {
  std::string out;
  for (size_t start = 0; start <= name.size();) {
    size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    if (!out.empty()) out += '/';
    out += 'v';
    out.append(name.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

// The legacy name a VEX instruction of map 1 adds "v" to, or null.
const Entry* LegacyMap1(uint8_t opcode, int pp, int reg) {
  const Entry& e = TwoByteEntry(opcode);
  if (e.attr & kPrefixTable) return &PrefixRow(e.index)[PrefixIndex(pp)];
  if (e.attr & kGroup) return &Group(e.index).registerForm[reg & 7];
  return &e;
}

class VexNames {
 public:
  const Entry& Get(bool evex, int map, uint8_t opcode, int pp, int reg) {
    std::string name = Name(map, opcode, pp, reg);
    if (name.empty()) name = evex ? "evex" : "vex";
    auto [it, added] = entries_.try_emplace(std::move(name));
    // Alternatives ("vmovd/vmovq") are chosen by VEX.W, as REX.W chooses the legacy ones.
    const uint16_t attr = it->first.find('/') != std::string::npos ? kRexWName : 0;
    if (added) it->second = Entry{it->first.c_str(), {kNone, kNone, kNone}, attr, 0};
    return it->second;
  }

 private:
  static std::string Name(int map, uint8_t opcode, int pp, int reg) {
    for (const VexName& v : kVexOnly) {
      if (v.map != map || v.opcode != opcode) continue;
      const char* n = v.byPp[1] || v.byPp[2] || v.byPp[3] ? v.byPp[size_t(pp)] : v.byPp[0];
      return n ? n : "";
    }
    if (map == 2 && opcode == 0xF3) {
      constexpr const char* kBmi[8] = {nullptr, "blsr", "blsmsk", "blsi"};
      return kBmi[reg & 7] ? kBmi[reg & 7] : "";
    }
    if (map == 1 && opcode == 0x77) return "vzeroupper";
    if (map == 1) {
      const Entry* e = LegacyMap1(opcode, pp, reg);
      return e && e->name && *e->name ? WithV(e->name) : "";
    }
    if (map == 2 || map == 3) {
      const Entry& e = ThreeByteEntry(map, opcode, PrefixIndex(pp));
      return e.name ? WithV(e.name) : "";
    }
    return "";
  }

  std::map<std::string, Entry> entries_;  // the key holds the entry's name
};

}  // namespace

const Entry& ThreeByteEntry(int map, uint8_t opcode, int prefix) {
  if ((map != 2 && map != 3) || prefix < 0 || prefix > 3) return kInvalid;
  return ThreeByteTables()[size_t(map - 2)][opcode][size_t(prefix)];
}

const Entry& VexEntry(bool evex, int map, uint8_t opcode, int pp, int reg) {
  // Each name is made once and kept: instructions point at their entry for as long as the
  // process runs.
  static VexNames names;
  static std::mutex lock;
  std::lock_guard guard(lock);
  return names.Get(evex, map, opcode, pp & 3, reg);
}

namespace {

// Legacy instructions whose VEX form names no vvvv register: moves, conversions and operations
// of one source.
bool NamesNoVvvv(std::string_view name) {
  static constexpr std::string_view kOneSource[] = {
      "movups",    "movupd",    "movaps",    "movapd",    "movdqa",    "movdqu",    "lddqu",
      "movntps",   "movntpd",   "movntdq",   "movntdqa",  "movd/movq", "movq",      "movmskps",
      "movmskpd",  "pmovmskb",  "pshufd",    "pshufhw",   "pshuflw",   "ptest",     "sqrtps",
      "sqrtpd",    "rsqrtps",   "rcpps",     "cvtdq2ps",  "cvtps2dq",  "cvttps2dq", "cvtps2pd",
      "cvtpd2ps",  "cvtdq2pd",  "cvtpd2dq",  "cvttpd2dq", "cvtss2si",  "cvtsd2si",  "cvttss2si",
      "cvttsd2si", "ucomiss",   "ucomisd",   "comiss",    "comisd",    "movshdup",  "movsldup",
      "movddup",   "pabsb",     "pabsw",     "pabsd",     "pmovsxbw",  "pmovsxbd",  "pmovsxbq",
      "pmovsxwd",  "pmovsxwq",  "pmovsxdq",  "pmovzxbw",  "pmovzxbd",  "pmovzxbq",  "pmovzxwd",
      "pmovzxwq",  "pmovzxdq",  "phminposuw", "aesimc",   "aeskeygenassist", "pcmpestrm",
      "pcmpestri", "pcmpistrm", "pcmpistri", "roundps",   "roundpd",   "pextrb",    "pextrw",
      "pextrd/pextrq", "extractps", "maskmovdqu"};
  for (std::string_view n : kOneSource)
    if (name == n) return true;
  return false;
}

// The letter of a legacy operand in its VEX form; 0 when it has none.
char VexLetter(Operand op) {
  switch (op) {
    case kVx:
    case kPq:
      return 'V';
    case kWx:
    case kUx:
    case kQq:
    case kNq:
    case kMo:
      return 'W';
    case kWq:
    case kMq:
      return 'q';
    case kWd:
    case kMd:
      return 'd';
    case kEy:
      return 'E';
    case kEd:
      return 'e';
    case kGy:
      return 'G';
    case kGd:
      return 'g';
    case kIb:
      return 'I';
    default:
      return 0;
  }
}

// The form of a legacy SSE instruction in VEX: its operands, with the vvvv register as the
// second source of those that take two.
void FormFromLegacy(const Entry& e, uint8_t opcode, int map, bool registerForm, char form[6]) {
  if (!e.name) return;
  // The shifts by an immediate write the vvvv register: vpsrlw ymm1, ymm2, 8.
  if (map == 1 && opcode >= 0x71 && opcode <= 0x73) {
    std::strcpy(form, "HWI");
    return;
  }
  const std::string_view name = e.name;
  // The scalar moves merge a second register only in their register form; the stores of the
  // low and high halves (0F 13, 0F 17) have one source.
  const bool scalarMove = name == "movss" || name == "movsd";
  const bool oneSource = NamesNoVvvv(name) || (scalarMove && !registerForm) ||
                         (map == 1 && (opcode == 0x13 || opcode == 0x17));
  int n = 0;
  for (int i = 0; i < 3 && e.op[i] != kNone; ++i) {
    const char letter = VexLetter(e.op[i]);
    if (!letter) {
      form[0] = 0;
      return;
    }
    form[n++] = letter;
    if (i == 0 && !oneSource) form[n++] = 'H';
  }
  if (map == 3 && (n == 0 || form[n - 1] != 'I')) form[n++] = 'I';
  form[n] = 0;
}

}  // namespace

void VexOperandForm(int map, uint8_t opcode, int pp, int reg, bool registerForm, char form[6]) {
  form[0] = 0;
  pp &= 3;
  for (const VexName& v : kVexOnly) {
    if (v.map != map || v.opcode != opcode) continue;
    const char* f = v.forms[1] || v.forms[2] || v.forms[3] ? v.forms[size_t(pp)] : v.forms[0];
    if (f) std::strcpy(form, f);
    return;
  }
  if (map == 2 && opcode == 0xF3) {
    if ((reg & 7) >= 1 && (reg & 7) <= 3) std::strcpy(form, "BE");
    return;
  }
  if (map == 1 && opcode == 0x77) return;
  if (map == 1) {
    const Entry* e = LegacyMap1(opcode, pp, reg);
    if (e) FormFromLegacy(*e, opcode, map, registerForm, form);
  } else if (map == 2 || map == 3) {
    FormFromLegacy(ThreeByteEntry(map, opcode, PrefixIndex(pp)), opcode, map, registerForm, form);
  }
}

bool VexHasImmediate(int map, uint8_t opcode) {
  if (map == 3) return true;
  if (map != 1) return false;
  return (opcode >= 0x70 && opcode <= 0x73) || opcode == 0xC2 || (opcode >= 0xC4 && opcode <= 0xC6);
}

}  // namespace vt::crash::x86
