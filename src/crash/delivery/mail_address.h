// Recipient lists and address forms shared by every mail channel, and the 8-bit text of mail
// headers. The 8-bit code page of mail headers is ISO-8859-1.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

namespace vt::crash {

// The text holds a character that ISO-8859-1 cannot carry.
bool NeedsWideText(std::u16string_view text);
// The ISO-8859-1 bytes of a text; a character above U+00FF becomes "?".
std::string AnsiText(std::u16string_view text);

// Turns ";" into ",", drops blanks, control characters and empty entries around the commas and
// at both ends; returns the number of addresses (0 for an empty list).
int CountMailAddresses(std::u16string& list);
// The n-th (from 0) address of a normalised list.
std::u16string MailAddressAt(std::u16string_view list, int n);

// "<address>" for a bare address; with a display name in front when `with_name` (Base64 of its
// UTF-8 when it needs wide text).
std::string EncodeMailAddress(std::u16string_view address, bool with_name);

// A plausible mail address: no blanks or control characters at its ends, one "@" after the
// first character with a "." somewhere after it, no "." at either end or right after the "@",
// and nothing but letters, digits, "'", "+", "-", "_" and "." besides the "@".
bool IsValidMailAddress(std::u16string_view text);

using ByteSet = std::bitset<256>;
ByteSet MakeByteSet(std::string_view kept);
const ByteSet& QWordEscapes();   // all but 0-9, A-Z, a-z
const ByteSet& MailtoEscapes();  // all but ".", 0-9, "@", A-Z, a-z

char HexDigitChar(unsigned value);
// Each byte in `escaped` becomes `escape` and two upper-case hexadecimal digits.
std::string EscapeBytes(std::string_view text, const ByteSet& escaped, char escape);

}  // namespace vt::crash
