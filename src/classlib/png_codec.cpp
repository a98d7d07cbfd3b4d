// libpng reports errors by longjmp. The functions that call setjmp below hold no object with a
// destructor: everything that owns memory lives in the caller's Context, so a jump leaks
// nothing and skips no destructor.
#include "classlib/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>

#include "classlib/error.h"
#include "classlib/image_limits.h"

namespace vt::classlib::png_codec {
namespace {

struct Context {
  base::Stream* stream = nullptr;
  char message[200] = "";
  Pixels* out = nullptr;       // decoding
  const Pixels* in = nullptr;  // encoding
  std::vector<png_bytep> rows;
  std::vector<uint8_t> encoded;  // rows in the file's sample layout, for writing
  int bit_depth = 8;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* ctx = static_cast<Context*>(png_get_error_ptr(png));
  std::snprintf(ctx->message, sizeof ctx->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep data, size_t length) {
  auto* ctx = static_cast<Context*>(png_get_io_ptr(png));
  bool ok = false;
  try {
    ok = ctx->stream->Read(data, length) == length;
  } catch (...) {
  }
  if (!ok) png_error(png, "unexpected end of data");
}

void WriteData(png_structp png, png_bytep data, size_t length) {
  auto* ctx = static_cast<Context*>(png_get_io_ptr(png));
  bool ok = false;
  try {
    ok = ctx->stream->Write(data, length) == length;
  } catch (...) {
  }
  if (!ok) png_error(png, "cannot write the image data");
}

void Flush(png_structp) {}

// The longest chunk other than IDAT (whose limit libpng derives from the image size) that a
// file may hold. The chunks the decoder keeps (PLTE, tRNS) are under 1 KiB; the limit is wide so
// that files carrying large metadata still load, their metadata skipped.
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;
constexpr png_uint_32 kMaxCachedChunks = 128;
// Ancillary chunks the decoder has no use for, skipped as they are read instead of being kept
// (text, profiles, palettes of suggestions): five bytes a name, as libpng wants the list.
constexpr png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0cICP\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0"
    "sRGB\0tEXt\0tIME\0zTXt\0acTL\0fcTL\0fdAT";

// Sets what libpng checks before it allocates anything for the file: the image's sides, and a
// limit on every chunk's length (a length past the end of the data fails when the data ends,
// since a skipped chunk is read through, not buffered).
void LimitChunks(png_structp png) {
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                              sizeof kSkippedChunks / 5);
}

// Sets the transformations that turn any PNG into 8-bit B, G, R, A rows.
void ExpandToBgra(png_structp png, png_infop info, bool* has_alpha) {
  const int color_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  *has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0;
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
    *has_alpha = true;
  }
  if (bit_depth == 16) png_set_scale_16(png);
  if (!(color_type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!*has_alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

bool DecodeInto(png_structp png, png_infop info, Context* ctx) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, ctx, ReadData);
  LimitChunks(png);
  png_read_info(png, info);
  bool has_alpha = false;
  ExpandToBgra(png, info, &has_alpha);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!AcceptableImageSize(width, height)) png_error(png, "image too large");
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row layout");
  Pixels& out = *ctx->out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.has_alpha = has_alpha;
  out.bgra.resize(size_t{width} * height * 4);
  ctx->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) ctx->rows[y] = &out.bgra[size_t{y} * width * 4];
  png_read_image(png, ctx->rows.data());
  png_read_end(png, nullptr);
  return true;
}

bool EncodeFrom(png_structp png, png_infop info, Context* ctx) {
  if (setjmp(png_jmpbuf(png))) return false;
  const Pixels& in = *ctx->in;
  png_set_write_fn(png, ctx, WriteData, Flush);
  png_set_IHDR(png, info, in.width, in.height, ctx->bit_depth,
               in.has_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, ctx->rows.data());
  png_write_end(png, nullptr);
  return true;
}

// The file's samples, R, G, B (A), 8 or 16 bits big-endian, one row after another.
void LayOutSamples(Context& ctx) {
  const Pixels& in = *ctx.in;
  const size_t channels = in.has_alpha ? 4 : 3;
  const size_t bytes = ctx.bit_depth == 16 ? 2 : 1;
  const size_t row = in.width * channels * bytes;
  ctx.encoded.resize(row * in.height);
  uint8_t* out = ctx.encoded.data();
  for (size_t i = 0; i < size_t{in.bgra.size()} / 4; ++i) {
    const uint8_t* p = &in.bgra[i * 4];
    const uint8_t samples[4] = {p[2], p[1], p[0], p[3]};
    for (size_t c = 0; c < channels; ++c) {
      for (size_t b = 0; b < bytes; ++b) *out++ = samples[c];  // v * 257 when 16-bit
    }
  }
  ctx.rows.resize(in.height);
  for (int y = 0; y < in.height; ++y) ctx.rows[y] = &ctx.encoded[row * y];
}

std::string Invalid(const char* why) {
  return std::string("This \"Portable Network Graphics\" image is not valid: ") + why;
}

}  // namespace

Pixels Decode(base::Stream& stream) {
  Pixels pixels;
  Context ctx;
  ctx.stream = &stream;
  ctx.out = &pixels;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw Error("Out of memory while reading a PNG image");
  }
  const bool ok = DecodeInto(png, info, &ctx);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) throw Error(Invalid(ctx.message));
  return pixels;
}

void Encode(base::Stream& stream, const Pixels& pixels, int bit_depth) {
  if (pixels.width <= 0 || pixels.height <= 0) throw Error("Cannot save an empty PNG image");
  Context ctx;
  ctx.stream = &stream;
  ctx.in = &pixels;
  ctx.bit_depth = bit_depth == 16 ? 16 : 8;
  LayOutSamples(ctx);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw Error("Out of memory while writing a PNG image");
  }
  const bool ok = EncodeFrom(png, info, &ctx);
  png_destroy_write_struct(&png, &info);
  if (!ok) throw Error(std::string("Cannot write the PNG image: ") + ctx.message);
}

}  // namespace vt::classlib::png_codec
