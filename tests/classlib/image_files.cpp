/*
 * Makes PNG and JPEG files in memory, as strings of bytes. WritePng points one row pointer at each
 * line of a copy of the samples, and Write then runs the libpng writing calls under a single error
 * exit while Append collects what libpng puts out. WriteJpeg instead feeds its rows to libjpeg one
 * at a time and copies the finished buffer out.
 */
#include "classlib/image_files.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>

namespace vt::test {
namespace {

void Append(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

void NoFlush(png_structp) {}

size_t RowBytes(const PngFile& f) {
  // Indexed by PNG colour type, so only 0 to 6 may come in: 0 grey, 2 RGB, 3 palette, 4 grey with
  // alpha, 6 RGBA. PNG defines no types 1 and 5, hence the zeros.
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  // Rounds up to whole bytes, as PNG packs rows: four 1-bit grey pixels give (4 + 7) / 8 = 1, one
  // 16-bit RGB pixel (48 + 7) / 8 = 6.
  return (static_cast<size_t>(f.width) * channels[f.color_type] * f.bit_depth + 7) / 8;
}

// No object with a destructor lives in this frame: libpng leaves it by longjmp on error.
bool Write(png_structp png, png_infop info, const PngFile* f, std::string* out,
           std::vector<png_bytep>* rows) {
  // Must precede the calls below: an error in any of them jumps back here with a nonzero value.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, Append, NoFlush);
  png_set_IHDR(png, info, f->width, f->height, f->bit_depth, f->color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!f->palette.empty()) {
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(f->palette.data()),
                 static_cast<int>(f->palette.size() / 3));
  }
  if (!f->trans_alpha.empty()) {
    png_set_tRNS(png, info, f->trans_alpha.data(), static_cast<int>(f->trans_alpha.size()),
                 nullptr);
  }
  png_color_16 gray{};
  gray.gray = static_cast<png_uint_16>(f->trans_gray);
  if (f->trans_gray >= 0) png_set_tRNS(png, info, nullptr, 0, &gray);
  png_write_info(png, info);
  png_write_image(png, rows->data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::string WritePng(const PngFile& file) {
  std::string out;
  // libpng takes pointers to mutable rows, so it gets a copy and the caller's file stays const.
  std::vector<uint8_t> data = file.rows;
  std::vector<png_bytep> rows;
  for (int y = 0; y < file.height; ++y) rows.push_back(data.data() + y * RowBytes(file));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const bool ok = Write(png, info, &file, &out, &rows);
  png_destroy_write_struct(&png, &info);
  return ok ? out : std::string();
}

std::string WriteJpeg(int width, int height, const std::vector<uint8_t>& rgb, bool progressive) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[cinfo.next_scanline * width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // buffer and size are final only after jpeg_finish_compress. The memory came from malloc inside
  // libjpeg and is ours to free.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

}  // namespace vt::test
