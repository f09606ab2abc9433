// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/PictureDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE declared before it.
#include <jpeglib.h>
#include <png.h>
// The codes of libjpeg's messages.
#include <jerror.h>

namespace platform::ui::pictures {
namespace {

std::uint64_t dividedUp(std::uint64_t value, std::uint64_t divisor) { return (value + divisor - 1) / divisor; }

// --- PNG --------------------------------------------------------------------------------------------

/// Ancillary chunks are read into memory only up to this size; the chunks kept (transparency) are
/// far smaller.
constexpr png_alloc_size_t kPngChunkBytes = 64 * 1024;

struct PngDecode {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  std::vector<std::uint8_t> row;  // one row as read, when it is not read into its place
  DecodedPixels out;
};

[[noreturn]] void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignorePngWarning(png_structp, png_const_charp) {}

void readPngBytes(png_structp png, png_bytep into, std::size_t length) {
  auto& decode = *static_cast<PngDecode*>(png_get_io_ptr(png));
  if (length > decode.bytes.size() - decode.at) png_error(png, "read past the end");
  std::memcpy(into, decode.bytes.data() + decode.at, length);
  decode.at += length;
}

/// The smallest whole factor by which `width` × `height` fits the kept box.
std::uint32_t reductionFor(std::uint32_t width, std::uint32_t height, const DecodeBounds& bounds) {
  std::uint32_t factor = 1;
  while (!fitsKeptBox(dividedUp(width, factor), dividedUp(height, factor), bounds)) ++factor;
  return factor;
}

/// Decodes into `decode.out`; false when libpng refuses the picture. libpng reports a failure by
/// jumping back to the setjmp below, so this frame holds nothing to undo: what it makes lives in
/// `decode`.
bool readPng(png_structp png, png_infop info, PngDecode& decode, const DecodeBounds& bounds) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &decode, readPngBytes);
  const auto side = static_cast<png_uint_32>(std::min<std::uint64_t>(bounds.maxDeclaredPixels, PNG_UINT_31_MAX));
  png_set_user_limits(png, side, side);
  png_set_chunk_malloc_max(png, kPngChunkBytes);
  // Every ancillary chunk but the transparency is skipped unread (texts, profiles, metadata).
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // Image data beyond what the declared size needs fails the decode instead of being skipped.
  png_set_benign_errors(png, 0);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (std::uint64_t{width} * height > bounds.maxDeclaredPixels) return false;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) return false;

  const std::uint32_t factor = reductionFor(width, height, bounds);
  const auto keptWidth = static_cast<std::uint32_t>(dividedUp(width, factor));
  const auto keptHeight = static_cast<std::uint32_t>(dividedUp(height, factor));
  decode.out.width = static_cast<int>(keptWidth);
  decode.out.height = static_cast<int>(keptHeight);
  decode.out.rgba = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{keptWidth} * keptHeight * 4);
  std::uint8_t* const kept = decode.out.rgba.get();
  if (factor == 1 && interlace == PNG_INTERLACE_NONE) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, kept + std::size_t{y} * width * 4, nullptr);
    return true;
  }
  // Row by row, each pixel taken to its place: an interlaced picture comes as seven smaller ones
  // (libpng's own interlace handling would need the whole picture), and a reduced one keeps the
  // first pixel of each square of factor × factor.
  decode.row.resize(std::size_t{width} * 4);
  const int passes = interlace == PNG_INTERLACE_NONE ? 1 : PNG_INTERLACE_ADAM7_PASSES;
  for (int pass = 0; pass < passes; ++pass) {
    const bool whole = passes == 1;
    const png_uint_32 columns = whole ? width : PNG_PASS_COLS(width, pass);
    const png_uint_32 rows = whole ? height : PNG_PASS_ROWS(height, pass);
    if (columns == 0 || rows == 0) continue;  // libpng skips an empty pass
    for (png_uint_32 r = 0; r < rows; ++r) {
      png_read_row(png, decode.row.data(), nullptr);
      const png_uint_32 y = whole ? r : PNG_ROW_FROM_PASS_ROW(r, pass);
      if (y % factor != 0) continue;
      std::uint8_t* const into = kept + std::size_t{y / factor} * keptWidth * 4;
      for (png_uint_32 c = 0; c < columns; ++c) {
        const png_uint_32 x = whole ? c : PNG_COL_FROM_PASS_COL(c, pass);
        if (x % factor == 0) std::memcpy(into + std::size_t{x / factor} * 4, decode.row.data() + std::size_t{c} * 4, 4);
      }
    }
  }
  return true;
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
  if (std::uint64_t{info.image_width} * info.image_height > bounds.maxDeclaredPixels) return false;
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

std::optional<DecodedPixels> decodePng(std::span<const std::uint8_t> bytes, const DecodeBounds& bounds) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  PngDecode decode{bytes};
  const bool decoded = info && readPng(png, info, decode, bounds);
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
