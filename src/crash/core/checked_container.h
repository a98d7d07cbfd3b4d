// The compressed-string container: the uncompressed length (u32 at 0), an unread word (4), the
// CRC-32 of the uncompressed data (u32 at 8) and a raw deflate stream from offset 12. Numbers
// are little-endian.
#pragma once

#include <string>
#include <string_view>

namespace vt::crash {

// The packed form of `data`; empty when it cannot be packed (4 GiB or more).
std::string PackCheckedString(std::string_view data);

// The data of a container; empty when the container is shorter than 13 bytes, declares more
// than its stream could hold, fails to inflate to exactly the declared length, or fails its
// CRC-32.
std::string UnpackCheckedString(std::string_view container);

}  // namespace vt::crash
