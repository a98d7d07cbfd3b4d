// Writes the crash reporter's settings resource (a binary form stream) from its readable source.
//
//   make_settings_resource SOURCE OUTPUT
//
// The source holds one setting a line, in stream order: `Name = true`, `Name = false`,
// `Name = <integer>`, `Name = "text"` (with \r, \n, \" and \\ escapes) or `Name = password
// "text"`, which is stored enciphered with its account and server, set on earlier lines. Blank
// lines and lines starting with "#" are skipped.
//
//   make_settings_resource --form SOURCE OUTPUT
//
// writes an assistant form instead: "TPF0" and one object. `object <Class> <Name>` opens an
// object, its `Name = value` lines follow (a bare word is stored as an identifier), then its
// child objects, and `end` closes it.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "crash/core/settings_password.h"
#include "crash/core/settings_stream.h"

namespace {

namespace type = vt::crash::settings_type;

struct Line {
  std::string name;
  std::string value;  // what follows "="
};

[[noreturn]] void Fail(int line, const std::string& why) {
  std::fprintf(stderr, "make_settings_resource: line %d: %s\n", line, why.c_str());
  std::exit(1);
}

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  const size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::optional<std::string> Quoted(const std::string& v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    char c = v[i];
    if (c == '\\' && i + 2 < v.size()) {
      c = v[++i];
      c = c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    out.push_back(c);
  }
  return out;
}

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

void PutText(std::string& out, const std::string& text) {
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii && text.size() <= 255) {
    out.push_back(static_cast<char>(type::kString));
    out.push_back(static_cast<char>(text.size()));
  } else {
    out.push_back(static_cast<char>(ascii ? type::kLString : type::kUtf8String));
    PutLe32(out, static_cast<uint32_t>(text.size()));
  }
  out += text;
}

void PutInteger(std::string& out, long v) {
  if (v >= INT8_MIN && v <= INT8_MAX) {
    out.push_back(static_cast<char>(type::kInt8));
    out.push_back(static_cast<char>(v));
  } else if (v >= INT16_MIN && v <= INT16_MAX) {
    out.push_back(static_cast<char>(type::kInt16));
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  } else {
    out.push_back(static_cast<char>(type::kInt32));
    PutLe32(out, static_cast<uint32_t>(v));
  }
}

const vt::crash::SettingsPasswordKeys* PasswordKeys(const std::string& name) {
  for (const auto& keys : vt::crash::kSettingsPasswords)
    if (name == keys.password) return &keys;
  return nullptr;
}

// One record: name, type byte, value. Texts seen so far key the passwords.
void PutRecord(std::string& out, const Line& l, int n, std::map<std::string, std::string>& texts) {
  if (l.name.empty() || l.name.size() > 255) Fail(n, "bad name");
  out.push_back(static_cast<char>(l.name.size()));
  out += l.name;
  if (l.value == "true" || l.value == "false") {
    out.push_back(static_cast<char>(l.value == "true" ? type::kTrue : type::kFalse));
    return;
  }
  if (std::optional<std::string> text = Quoted(l.value)) {
    texts.emplace(l.name, *text);
    return PutText(out, *text);
  }
  if (l.value.rfind("password ", 0) == 0) {
    const std::optional<std::string> clear = Quoted(Trimmed(l.value.substr(9)));
    const vt::crash::SettingsPasswordKeys* keys = PasswordKeys(l.name);
    if (!clear || keys == nullptr) Fail(n, "a password needs a quoted text and a password name");
    const std::string account = texts[keys->account], server = texts[keys->server];
    if (account.empty() || server.empty()) Fail(n, "set the account and server first");
    return PutText(out, clear->empty()
                            ? std::string()
                            : vt::crash::EncipherSettingsPassword(*clear, server, account));
  }
  if (!l.value.empty() && std::isalpha(static_cast<unsigned char>(l.value[0])) &&
      l.value.find_first_of(" \t\"") == std::string::npos && l.value.size() <= 255) {
    out.push_back(static_cast<char>(type::kIdent));
    out.push_back(static_cast<char>(l.value.size()));
    out += l.value;
    return;
  }
  size_t used = 0;
  long v = 0;
  try {
    v = std::stol(l.value, &used);
  } catch (...) {
    used = 0;
  }
  if (used == 0 || used != l.value.size() || v < INT32_MIN || v > INT32_MAX)
    Fail(n, "bad value: " + l.value);
  PutInteger(out, v);
}

}  // namespace

void PutShort(std::string& out, const std::string& s, int n) {
  if (s.empty() || s.size() > 255) Fail(n, "bad object name");
  out.push_back(static_cast<char>(s.size()));
  out += s;
}

// The assistant form: nested objects with their properties.
std::string FormStream(std::ifstream& in) {
  std::string out = "TPF0";
  std::map<std::string, std::string> texts;
  std::vector<bool> props_open;  // per open object: its property list is not closed yet
  std::string raw;
  int n = 1;
  for (; std::getline(in, raw); ++n) {
    const std::string line = Trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("object ", 0) == 0 || line == "end") {
      if (!props_open.empty() && props_open.back()) {
        out.push_back('\0');
        props_open.back() = false;
      }
      if (line == "end") {
        if (props_open.empty()) Fail(n, "\"end\" without an object");
        out.push_back('\0');
        props_open.pop_back();
        continue;
      }
      std::istringstream words(line.substr(7));
      std::string cls, name;
      words >> cls >> name;
      PutShort(out, cls, n);
      PutShort(out, name, n);
      props_open.push_back(true);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || props_open.empty() || !props_open.back()) Fail(n, "misplaced property");
    PutRecord(out, Line{Trimmed(line.substr(0, eq)), Trimmed(line.substr(eq + 1))}, n, texts);
  }
  if (!props_open.empty()) Fail(n, "an object is not closed");
  return out;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--form") {
    std::ifstream in(argv[2]);
    if (!in) Fail(0, std::string("cannot read ") + argv[2]);
    const std::string out = FormStream(in);
    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) Fail(0, std::string("cannot write ") + argv[3]);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_settings_resource SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) Fail(0, std::string("cannot read ") + argv[1]);
  std::string out(vt::crash::kSettingsStreamHeader);
  std::map<std::string, std::string> texts;
  std::string raw;
  for (int n = 1; std::getline(in, raw); ++n) {
    const std::string line = Trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) Fail(n, "no \"=\"");
    PutRecord(out, Line{Trimmed(line.substr(0, eq)), Trimmed(line.substr(eq + 1))}, n, texts);
  }
  out.push_back('\0');
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) Fail(0, std::string("cannot write ") + argv[2]);
  return 0;
}
