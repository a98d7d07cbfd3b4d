// The window region of a classic skinned form kept as region data (the bytes GetRegionData
// writes: a header with the rectangle count and bounds, then the rectangles), and the keyed
// region of a skin image.
#pragma once

#include <cstdint>
#include <vector>

#include "classlib/persistent.h"
#include "ui/skin/png_imaging.h"

namespace vt::skin {

class TVellRgnData : public classlib::TPersistent {
 public:
  std::string ClassName() const override { return "TVellRgnData"; }
  int32_t Size() const { return static_cast<int32_t>(data_.size()); }
  // Reallocates the buffer to n bytes (0 frees it); a negative size counts as 0.
  void SetSize(int32_t n) { data_.assign(n > 0 ? n : 0, 0); }
  uint8_t* Data() { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// Every pixel of `png` whose colour differs from `key` (0x00BBGGRR), as runs of one row each.
// A PNG without such a pixel leaves `data` as it was.
void BuildRegionData(const TPngImage& png, uint32_t key, TVellRgnData& data);

}  // namespace vt::skin
