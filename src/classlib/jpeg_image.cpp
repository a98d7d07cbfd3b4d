// libjpeg reports errors through its error manager; ours longjmps back into DecodeInto, which
// holds no object with a destructor, so the jump skips nothing.
#include "classlib/jpeg_image.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "classlib/error.h"
#include "classlib/image_limits.h"

namespace vt::classlib {
namespace {

// Bounds for untrusted files, as libjpeg-turbo advises. A progressive file may hold any number
// of scans, each one a pass over every block of the picture, so a few bytes per scan could cost
// seconds; real encoders write a dozen or so.
constexpr int kMaxScans = 100;
// What libjpeg may hold beyond the output bitmap: the coefficients of three full-size components
// of the largest picture accepted (progressive files keep them all until the last scan).
constexpr long kMaxDecoderMemory = kMaxImagePixels * 3 * sizeof(JCOEF);
// Huffman coding spends at least one bit on every 8x8 block of the first component, so a file
// cannot describe more blocks than eight per byte. A file claiming more is mostly missing and
// would cost the decoding of a grey picture it does not hold. (Arithmetic coding can go below
// this for near-uniform pictures; such files are rare enough to refuse.)
constexpr uint64_t kMaxBlocksPerByte = 8;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Fail(j_common_ptr info, const char* why) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  std::snprintf(err->message, sizeof err->message, "%s", why);
  std::longjmp(err->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, err->message);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

void OnProgress(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
    Fail(info, "too many scans");
}

struct Decoded {
  const std::vector<uint8_t>* data = nullptr;
  TBitmap* bitmap = nullptr;
  bool too_large = false;
  jpeg_progress_mgr progress{};
};

bool HoldsItsBlocks(const jpeg_decompress_struct& cinfo, size_t bytes) {
  const uint64_t blocks =
      (uint64_t{cinfo.image_width} + 7) / 8 * ((uint64_t{cinfo.image_height} + 7) / 8);
  return blocks <= uint64_t{bytes} * kMaxBlocksPerByte;
}

bool DecodeInto(jpeg_decompress_struct* cinfo, ErrorManager* err, Decoded* out) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);  // clears everything but the error manager
  cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
  out->progress.progress_monitor = OnProgress;
  cinfo->progress = &out->progress;
  jpeg_mem_src(cinfo, out->data->data(), static_cast<unsigned long>(out->data->size()));
  jpeg_read_header(cinfo, TRUE);
  if (!AcceptableImageSize(cinfo->image_width, cinfo->image_height)) {
    out->too_large = true;
    return false;
  }
  if (!HoldsItsBlocks(*cinfo, out->data->size()))
    Fail(reinterpret_cast<j_common_ptr>(cinfo), "the picture is larger than its data");
  cinfo->out_color_space = JCS_EXT_BGRA;  // libjpeg-turbo's layout: B, G, R, 255
  jpeg_start_decompress(cinfo);
  out->bitmap->SetSize(static_cast<int>(cinfo->output_width),
                       static_cast<int>(cinfo->output_height));
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out->bitmap->Scanline(static_cast<int>(cinfo->output_scanline));
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

void TJPEGImage::LoadFromStream(base::Stream& stream) {
  std::vector<uint8_t> data(
      static_cast<size_t>(std::max<int64_t>(0, stream.Size() - stream.Position())));
  data.resize(stream.Read(data.data(), data.size()));
  TBitmap decoded;
  Decoded out{&data, &decoded};
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  err.base.emit_message = OnMessage;
  const bool ok = DecodeInto(&cinfo, &err, &out);
  jpeg_destroy_decompress(&cinfo);
  if (out.too_large) throw Error("JPEG image is too large");
  if (!ok) throw Error(std::string("JPEG error: ") + err.message);
  bitmap_.Assign(&decoded);
}

void TJPEGImage::SaveToStream(base::Stream&) const {
  throw Error("Saving JPEG images is not supported");
}

void TJPEGImage::Assign(const TPersistent* source) {
  if (auto* jpeg = dynamic_cast<const TJPEGImage*>(source)) {
    bitmap_.Assign(&jpeg->bitmap_);
    return;
  }
  TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent& dest) const {
  if (dynamic_cast<TBitmap*>(&dest)) return dest.Assign(&bitmap_);
  TGraphic::AssignTo(dest);
}

void TJPEGImage::Draw(TCanvas& canvas, const gdi::Rect& rect) const {
  canvas.StretchDraw(rect, bitmap_);
}

}  // namespace vt::classlib
