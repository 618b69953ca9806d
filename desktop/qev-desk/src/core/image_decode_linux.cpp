// libpng and libjpeg report errors by longjmp. Every function that calls
// setjmp below is C-style: no C++ object with a destructor lives in it, and
// nothing it changes after setjmp is read once the jump has come back. The
// pixel buffer is allocated between the two stages, by the C++ caller.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "core/image_decode.hpp"

namespace qev::image {
namespace {

constexpr std::size_t kMessageBytes = 200;

Failure<std::string> damaged(const char* format, const char* message) {
  return {std::string("The ") + format + " image is damaged: " + message + "."};
}

std::uint32_t max_side(const Limits& limits) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(limits.max_pixels, PNG_UINT_31_MAX));
}

// ---- PNG ----

// Ancillary chunks (text, colour profiles) may not take more than this each.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t offset = 0;
  int passes = 1;
  char message[kMessageBytes] = "";
};

void png_fail(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(read->message, sizeof read->message, "%s", message);
  png_longjmp(png, 1);
}

void png_ignore_warning(png_structp, png_const_charp) {}

void png_read_bytes(png_structp png, png_bytep out, std::size_t length) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  if (length > read->size - read->offset) png_error(png, "the data ends early");
  std::memcpy(out, read->data + read->offset, length);
  read->offset += length;
}

// Reads the chunks before the pixels and sets every conversion to RGBA8.
bool png_read_header(PngRead* read, std::uint32_t side_limit) {
  read->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, read, png_fail, png_ignore_warning);
  if (read->png) read->info = png_create_info_struct(read->png);
  if (!read->info) {
    std::snprintf(read->message, sizeof read->message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(read->png))) return false;
  png_set_read_fn(read->png, read, png_read_bytes);
  png_set_user_limits(read->png, side_limit, side_limit);
  png_set_chunk_malloc_max(read->png, kMaxChunkBytes);
  png_read_info(read->png, read->info);
  png_set_expand(read->png);  // palette, gray below 8 bits and tRNS
  png_set_scale_16(read->png);
  png_set_gray_to_rgb(read->png);
  png_set_add_alpha(read->png, 0xff, PNG_FILLER_AFTER);  // only where there is none
  read->passes = png_set_interlace_handling(read->png);
  png_read_update_info(read->png, read->info);
  return true;
}

bool png_read_pixels(PngRead* read, std::uint8_t* pixels) {
  if (setjmp(png_jmpbuf(read->png))) return false;
  std::size_t stride = std::size_t{png_get_image_width(read->png, read->info)} * 4;
  std::uint32_t height = png_get_image_height(read->png, read->info);
  for (int pass = 0; pass < read->passes; ++pass)
    for (std::uint32_t y = 0; y < height; ++y)
      png_read_row(read->png, pixels + y * stride, nullptr);
  png_read_end(read->png, nullptr);
  return true;
}

struct PngRelease {
  PngRead* read;
  ~PngRelease() { png_destroy_read_struct(&read->png, &read->info, nullptr); }
};

// ---- JPEG ----

struct JpegErrors {
  jpeg_error_mgr manager;  // first, so that the library's pointer is ours too
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegRead {
  jpeg_decompress_struct info;
  JpegErrors errors;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  errors->manager.format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void jpeg_silent(j_common_ptr) {}

// Warnings that mean pixels are missing or made up: the data was cut short or
// is corrupt. Other warnings (extra bytes between markers, an unknown JFIF
// revision) leave the picture whole.
void jpeg_warning(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
      jpeg_fail(info);
    default:
      return;
  }
}

bool jpeg_read_header_info(JpegRead* read, const std::uint8_t* data, std::size_t size) {
  read->info.err = jpeg_std_error(&read->errors.manager);
  read->errors.manager.error_exit = jpeg_fail;
  read->errors.manager.output_message = jpeg_silent;
  read->errors.manager.emit_message = jpeg_warning;
  if (setjmp(read->errors.jump)) return false;
  jpeg_create_decompress(&read->info);
  jpeg_mem_src(&read->info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&read->info, TRUE);
  bool cmyk = read->info.jpeg_color_space == JCS_CMYK || read->info.jpeg_color_space == JCS_YCCK;
  read->info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  return true;
}

bool jpeg_read_pixels(JpegRead* read, std::uint8_t* pixels) {
  if (setjmp(read->errors.jump)) return false;
  j_decompress_ptr info = &read->info;
  jpeg_start_decompress(info);
  std::size_t stride = std::size_t{info->output_width} * 4;
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = pixels + std::size_t{info->output_scanline} * stride;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

struct JpegRelease {
  JpegRead* read;
  ~JpegRelease() { jpeg_destroy_decompress(&read->info); }
};

// Adobe's CMYK JPEGs (nearly all of them) store the inks inverted.
void cmyk_to_rgba(std::vector<std::uint8_t>& pixels, bool inverted) {
  for (std::size_t at = 0; at < pixels.size(); at += 4) {
    unsigned k = inverted ? pixels[at + 3] : 255u - pixels[at + 3];
    for (std::size_t i = 0; i < 3; ++i) {
      unsigned ink = inverted ? pixels[at + i] : 255u - pixels[at + i];
      pixels[at + i] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
    pixels[at + 3] = 255;
  }
}

}  // namespace

Result<Image> decode_png(std::span<const std::uint8_t> bytes, const Limits& limits) {
  PngRead read;
  read.data = bytes.data();
  read.size = bytes.size();
  PngRelease release{&read};
  if (!png_read_header(&read, max_side(limits))) return damaged("PNG", read.message);
  Image image{
      png_get_image_width(read.png, read.info), png_get_image_height(read.png, read.info), {}};
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  if (!png_read_pixels(&read, image.rgba.data())) return damaged("PNG", read.message);
  return image;
}

Result<Image> decode_jpeg(std::span<const std::uint8_t> bytes, const Limits& limits) {
  JpegRead read{};
  JpegRelease release{&read};
  if (!jpeg_read_header_info(&read, bytes.data(), bytes.size()))
    return damaged("JPEG", read.errors.message);
  if (auto refusal = size_refusal(read.info.image_width, read.info.image_height, limits))
    return Failure{*refusal};
  Image image{read.info.image_width, read.info.image_height, {}};
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  if (!jpeg_read_pixels(&read, image.rgba.data())) return damaged("JPEG", read.errors.message);
  if (read.info.out_color_space == JCS_CMYK) cmyk_to_rgba(image.rgba, read.info.saw_Adobe_marker);
  return image;
}

}  // namespace qev::image
