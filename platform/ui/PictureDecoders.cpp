// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/PictureDecoders.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE declared before it.
#include <jpeglib.h>
#include <png.h>
// The codes of libjpeg's messages.
#include <jerror.h>

namespace platform::ui::pictures {
namespace {

std::uint64_t dividedUp(std::uint64_t value, std::uint64_t divisor) { return (value + divisor - 1) / divisor; }

// --- PNG --------------------------------------------------------------------------------------------

/// A picture read progressively, chunk by chunk: libpng hands each row over as it inflates it, and
/// inflates no further than a row past the last (the data the rows need ends there).
struct PngDecode {
  const DecodeBounds& bounds;
  std::size_t* bytesRead;
  std::uint32_t width = 0;
  std::uint32_t factor = 1;
  bool interlaced = false;
  std::uint64_t rowsLeft = 0;  // over every pass
  bool started = false;
  bool ended = false;  // the end chunk was read
  DecodedPixels out;
};

PngDecode& decodeOf(png_structp png) { return *static_cast<PngDecode*>(png_get_error_ptr(png)); }

[[noreturn]] void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }

/// Once the rows are complete, what libpng warns of is data beyond them: compressed data the rows
/// do not need, which it stops inflating. Before, it warns of what it skips (a damaged ancillary
/// chunk).
void warnPng(png_structp png, png_const_charp) {
  const PngDecode& decode = decodeOf(png);
  if (decode.started && decode.rowsLeft == 0) png_error(png, "data beyond the rows");
}

/// The smallest whole factor by which `width` × `height` fits the kept box.
std::uint32_t reductionFor(std::uint32_t width, std::uint32_t height, const DecodeBounds& bounds) {
  std::uint32_t factor = 1;
  while (!fitsKeptBox(dividedUp(width, factor), dividedUp(height, factor), bounds)) ++factor;
  return factor;
}

/// The header has been read: the rows are set up as RGBA, 8 bits per channel, and room is made
/// for the pixels kept.
void startPng(png_structp png, png_infop info) {
  PngDecode& decode = decodeOf(png);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (width > decode.bounds.maxDeclaredSide || height > decode.bounds.maxDeclaredSide) png_error(png, "too large");
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) png_error(png, "not RGBA");

  decode.width = width;
  decode.interlaced = interlace != PNG_INTERLACE_NONE;
  // An interlaced picture comes as seven smaller ones (libpng's own interlace handling would need
  // the whole picture); a pass without columns or rows is left out.
  decode.rowsLeft = height;
  if (decode.interlaced) {
    decode.rowsLeft = 0;
    for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
      if (PNG_PASS_COLS(width, pass) != 0) decode.rowsLeft += PNG_PASS_ROWS(height, pass);
    }
  }
  decode.factor = reductionFor(width, height, decode.bounds);
  decode.out.width = static_cast<int>(dividedUp(width, decode.factor));
  decode.out.height = static_cast<int>(dividedUp(height, decode.factor));
  decode.out.rgba = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(decode.out.width) *
                                                                   std::size_t(decode.out.height) * 4);
  decode.started = true;
}

/// Each pixel of the row taken to its place; a reduced picture keeps the first pixel of each
/// square of factor × factor.
void takePngRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  PngDecode& decode = decodeOf(png);
  if (row == nullptr || decode.rowsLeft == 0) return;
  --decode.rowsLeft;
  const bool whole = !decode.interlaced;
  const png_uint_32 y = whole ? rowNumber : PNG_ROW_FROM_PASS_ROW(rowNumber, pass);
  if (y % decode.factor != 0) return;
  const auto keptWidth = static_cast<std::size_t>(decode.out.width);
  std::uint8_t* const into = decode.out.rgba.get() + std::size_t{y / decode.factor} * keptWidth * 4;
  if (whole && decode.factor == 1) {
    std::memcpy(into, row, keptWidth * 4);
    return;
  }
  const png_uint_32 columns = whole ? decode.width : PNG_PASS_COLS(decode.width, pass);
  for (png_uint_32 c = 0; c < columns; ++c) {
    const png_uint_32 x = whole ? c : PNG_COL_FROM_PASS_COL(c, pass);
    if (x % decode.factor == 0) std::memcpy(into + std::size_t{x / decode.factor} * 4, row + std::size_t{c} * 4, 4);
  }
}

void endPng(png_structp png, png_infop) { decodeOf(png).ended = true; }

/// The bytes from `at` to the end of the chunk that begins there (or of the file).
std::size_t chunkLength(std::span<const std::uint8_t> bytes, std::size_t at) {
  const std::size_t left = bytes.size() - at;
  if (left < 8) return left;
  const std::uint64_t length = png_get_uint_32(bytes.data() + at);
  return static_cast<std::size_t>(std::min<std::uint64_t>(length + 12, left));
}

/// Decodes into `decode.out`; false when libpng refuses the picture or rows are missing.
/// libpng reports a failure by jumping back to the setjmp below, so this frame holds nothing to
/// undo: what it makes lives in `decode`.
bool readPng(png_structp png, png_infop info, PngDecode& decode, std::span<const std::uint8_t> bytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  const auto side = static_cast<png_uint_32>(std::min<std::uint64_t>(decode.bounds.maxDeclaredSide, PNG_UINT_31_MAX));
  png_set_user_limits(png, side, side);
  // Every ancillary chunk but the transparency is skipped unread (texts, profiles, metadata),
  // which costs its bytes whatever its length: a chunk is refused only when it is longer than
  // the file.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, std::max<std::size_t>(bytes.size(), 1));
  png_set_benign_errors(png, 0);
  png_set_progressive_read_fn(png, &decode, startPng, takePngRow, endPng);
  // A whole chunk at a time, so that libpng never keeps a part of one to wait for the rest.
  for (std::size_t at = 0; at < bytes.size() && !decode.ended;) {
    const std::size_t length = at == 0 ? std::min<std::size_t>(8, bytes.size()) : chunkLength(bytes, at);
    if (decode.bytesRead) *decode.bytesRead = at + length;
    png_process_data(png, info, const_cast<png_bytep>(bytes.data() + at), length);
    at += length;
  }
  // The rows are what is kept: a file cut after them, before its end chunk, still shows.
  return decode.started && decode.rowsLeft == 0;
}

// --- JPEG -------------------------------------------------------------------------------------------

/// A progressive JPEG can hold any number of scans, each a pass over the whole picture; real ones
/// have about ten.
constexpr int kMaxJpegScans = 100;

struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg knows only this
  std::jmp_buf jump;
  bool dataEndedEarly = false;
};

[[noreturn]] void failJpeg(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

void noteJpegMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (level < 0 && errors->manager.msg_code == JWRN_JPEG_EOF) errors->dataEndedEarly = true;
}

void stopAfterTooManyScans(j_common_ptr info) {
  if (!info->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) failJpeg(info);
}

/// As `readPng`: libjpeg reports a failure by jumping back to the setjmp below.
bool readJpeg(jpeg_decompress_struct& info, JpegErrors& errors, jpeg_progress_mgr& progress, DecodedPixels& out,
              std::span<const std::uint8_t> bytes, const DecodeBounds& bounds) {
  if (setjmp(errors.jump)) return false;
  jpeg_create_decompress(&info);
  info.progress = &progress;
  info.mem->max_memory_to_use = static_cast<long>(bounds.workingBytes);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  if (info.image_width > bounds.maxDeclaredSide || info.image_height > bounds.maxDeclaredSide) return false;
  // Arithmetic coding decodes many times slower than Huffman coding (8 s for a picture of the
  // largest size), and the pictures the organisation serves are baseline or progressive JPEGs.
  if (info.arith_code) return false;
  info.out_color_space = JCS_EXT_RGBA;
  // The decoder reduces by eighths as it decodes: the largest that fits.
  info.scale_denom = 8;
  for (info.scale_num = 8; info.scale_num > 1; --info.scale_num) {
    jpeg_calc_output_dimensions(&info);
    if (fitsKeptBox(info.output_width, info.output_height, bounds)) break;
  }
  jpeg_calc_output_dimensions(&info);
  if (!fitsKeptBox(info.output_width, info.output_height, bounds)) return false;
  jpeg_start_decompress(&info);
  if (info.output_components != 4) return false;
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgba = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{info.output_width} * info.output_height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgba.get() + std::size_t{info.output_scanline} * info.output_width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  // A picture cut short is no picture, though libjpeg fills in what is missing.
  return !errors.dataEndedEarly;
}

}  // namespace

bool fitsKeptBox(std::uint64_t width, std::uint64_t height, const DecodeBounds& bounds) {
  const auto longSide = static_cast<std::uint64_t>(bounds.keptLongSide);
  const auto shortSide = static_cast<std::uint64_t>(bounds.keptShortSide);
  return (width <= longSide && height <= shortSide) || (width <= shortSide && height <= longSide);
}

bool looksLikePng(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

bool looksLikeJpeg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<DecodedPixels> decodePng(std::span<const std::uint8_t> bytes, const DecodeBounds& bounds,
                                       std::size_t* bytesRead) {
  PngDecode decode{bounds, bytesRead};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, failPng, warnPng);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  const bool decoded = info && readPng(png, info, decode, bytes);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!decoded) return std::nullopt;
  return std::move(decode.out);
}

std::optional<DecodedPixels> decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeBounds& bounds) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = failJpeg;
  errors.manager.emit_message = noteJpegMessage;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = stopAfterTooManyScans;
  DecodedPixels out;
  const bool decoded = readJpeg(info, errors, progress, out, bytes, bounds);
  jpeg_destroy_decompress(&info);
  if (!decoded) return std::nullopt;
  return out;
}

}  // namespace platform::ui::pictures
