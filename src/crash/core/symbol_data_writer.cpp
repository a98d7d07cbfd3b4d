/*
 * Lays out symbol tables as the byte stream that ReadDebugInfoStream reads back. Payload writes
 * units, functions, lines and the optional entry point in that fixed order, with addresses and
 * line numbers as differences from the previous item; WriteSymbolData then packs and enciphers it
 * and puts the header in front.
 */
#include "crash/core/symbol_data_writer.h"

#include "crash/core/blowfish.h"
#include "crash/core/checked_container.h"
#include "crash/core/symbol_data.h"

namespace vt::crash {

namespace {

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// One signed byte, or 0x80 and four bytes (0x80 itself is the escape).
void PutPacked(std::string& out, int32_t v) {
  // -128 is left out because its byte would be 0x80, the escape; it is written as 80 80 FF FF FF.
  if (v > -128 && v < 128) {
    out += static_cast<char>(static_cast<int8_t>(v));
    return;
  }
  out += static_cast<char>(0x80);
  PutU32(out, static_cast<uint32_t>(v));
}

void PutName(std::string& out, const std::string& name) {
  // With 254 ASCII bytes and then a two-byte character, byte 255 is a continuation byte, so the
  // cut moves back to 254.
  size_t n = std::min<size_t>(name.size(), 255);
  // Never split a UTF-8 sequence: back up over continuation bytes.
  if (n < name.size())
    while (n > 0 && (static_cast<uint8_t>(name[n]) & 0xC0) == 0x80) --n;
  out += static_cast<char>(n);
  out.append(name, 0, n);
}

std::string Payload(const SymbolTables& t, bool minimal) {
  std::string out;
  PutU32(out, static_cast<uint32_t>(t.units.size()));
  for (const SymbolUnit& u : t.units) {
    PutU32(out, u.start);
    PutU32(out, u.length);
    if (minimal)
      out += static_cast<char>(u.has_lines ? 1 : 0);
    else
      PutName(out, u.name);
  }
  PutU32(out, static_cast<uint32_t>(t.functions.size()));
  for (size_t i = 0; i < t.functions.size(); ++i) {
    if (!minimal) PutName(out, t.functions[i].name);
    if (i == 0)
      PutU32(out, t.functions[i].address);
    else
      PutPacked(out, static_cast<int32_t>(t.functions[i].address - t.functions[i - 1].address));
  }
  PutU32(out, static_cast<uint32_t>(t.lines.size()));
  for (size_t i = 0; i < t.lines.size(); ++i) {
    if (i == 0) {
      PutU32(out, static_cast<uint32_t>(t.lines[0].line));
      PutU32(out, t.lines[0].address);
      continue;
    }
    PutPacked(out, static_cast<int32_t>(static_cast<uint32_t>(t.lines[i].line) -
                                        static_cast<uint32_t>(t.lines[i - 1].line)));
    PutPacked(out, static_cast<int32_t>(t.lines[i].address - t.lines[i - 1].address));
  }
  // This must stay last: the reader knows the entry point only by the four bytes remaining after
  // the lines.
  if (t.has_entry) PutU32(out, t.entry);
  return out;
}

}  // namespace

std::string WriteSymbolData(const SymbolTables& tables, const SymbolDataHeader& header) {
  std::string payload =
      PackCheckedString(Payload(tables, (header.flags & kSymbolDataMinimalFlag) != 0));
  // The length is taken after packing, because the key and the header must both carry the size of
  // the packed payload.
  const auto length = static_cast<uint32_t>(payload.size());
  BlowfishWordEncrypt(payload, SymbolDataKey(length));
  std::string out(kSymbolDataMarker);
  PutU32(out, length);
  PutU32(out, header.version);
  if (header.version != 2) {
    PutU32(out, header.id1);
    PutU32(out, header.id2);
    PutU32(out, header.flags);
  }
  return out + payload;
}

}  // namespace vt::crash
