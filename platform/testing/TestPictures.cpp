// SPDX-License-Identifier: Apache-2.0
#include "platform/testing/TestPictures.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

// jpeglib.h needs FILE declared before it.
#include <jpeglib.h>

namespace platform::testing {
namespace {

// Builds PNG and JPEG files in memory for tests, among them small files that declare or inflate to
// very large sizes. The PNG functions prepare image data as a zlib stream, either by compressing
// real pixels or by repeating one compressed segment, and pngFile wraps it in chunks with their
// checksums. withChunk splices a further chunk into a finished PNG, for which
// compressedTextInflatingTo can supply data. jpegOf stands apart and drives libjpeg from its
// options to a memory buffer. Failures that the zlib helpers detect throw std::runtime_error.
std::uint32_t crc32Of(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Most significant byte first, as PNG numbers and the zlib checksum are stored: 258 becomes 0, 0,
// 1, 2.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers type and data; hence the joined copy
// in typed.
void appendChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> typed(type.begin(), type.end());
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  appendBigEndian(out, crc32Of(typed));
}

/// A PNG of a header and its image data, in chunks of at most `chunkBytes`.
std::vector<std::uint8_t> pngFile(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                                  bool interlaced, const std::vector<std::uint8_t>& imageData,
                                  std::size_t chunkBytes = SIZE_MAX) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  header.insert(header.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0, 0,
                               static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  appendChunk(png, "IHDR", header);
  // Ten bytes with a chunkBytes of 4 give chunks of 4, 4 and 2. With the default SIZE_MAX one
  // chunk takes all and the next step ends the loop. chunkBytes must not be zero, or the loop
  // would not advance.
  for (std::size_t at = 0; at < imageData.size(); at += chunkBytes) {
    const auto from = imageData.begin() + static_cast<std::ptrdiff_t>(at);
    appendChunk(png, "IDAT", {from, from + static_cast<std::ptrdiff_t>(std::min(chunkBytes, imageData.size() - at))});
  }
  appendChunk(png, "IEND", {});
  return png;
}

/// A zlib stream of `segment` `times` over: the segment is compressed once, ending on a full
/// flush, so that its compressed bytes can follow each other.
std::vector<std::uint8_t> repeatedStream(const std::vector<std::uint8_t>& segment, std::uint64_t times) {
  z_stream stream{};
  // Negative window bits ask for raw deflate without zlib's header and checksum; both are written
  // by hand below, around the repeated segments.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  std::vector<std::uint8_t> compressed(deflateBound(&stream, segment.size()) + 64);
  stream.next_in = const_cast<Bytef*>(segment.data());
  stream.avail_in = static_cast<uInt>(segment.size());
  stream.next_out = compressed.data();
  stream.avail_out = static_cast<uInt>(compressed.size());
  // A full flush ends on a byte boundary and forgets earlier data, so no copy refers back beyond
  // its own start and the copies can be joined as they are.
  deflate(&stream, Z_FULL_FLUSH);
  compressed.resize(compressed.size() - stream.avail_out);
  std::array<std::uint8_t, 16> last{};
  stream.next_out = last.data();
  stream.avail_out = static_cast<uInt>(last.size());
  // With no input left, this yields only the closing block. It is kept apart because it may appear
  // just once, after the last copy.
  deflate(&stream, Z_FINISH);
  const std::size_t lastSize = last.size() - stream.avail_out;
  deflateEnd(&stream);

  // The checksum must cover the whole inflated data. It is computed for one segment and combined
  // once per copy, so the repeated data never has to exist in memory.
  const uLong segmentSum = adler32(adler32(0, nullptr, 0), segment.data(), static_cast<uInt>(segment.size()));
  uLong sum = adler32(0, nullptr, 0);
  std::vector<std::uint8_t> out{0x78, 0xDA};
  out.reserve(2 + compressed.size() * times + lastSize + 4);
  for (std::uint64_t i = 0; i < times; ++i) {
    out.insert(out.end(), compressed.begin(), compressed.end());
    sum = adler32_combine(sum, segmentSum, static_cast<z_off_t>(segment.size()));
  }
  out.insert(out.end(), last.begin(), last.begin() + static_cast<std::ptrdiff_t>(lastSize));
  appendBigEndian(out, static_cast<std::uint32_t>(sum));
  return out;
}

// Appends the rows of one pass, each a filter byte and then the chosen pixels. For the whole
// picture the steps are 1; in an interlaced pass they skip the pixels of other passes.
void appendPixels(std::vector<std::uint8_t>& raw, const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                  std::uint32_t firstRow, std::uint32_t rowStep, std::uint32_t height, std::uint32_t firstColumn,
                  std::uint32_t columnStep) {
  if (firstRow >= height || firstColumn >= width) return;  // an empty pass has no rows at all
  for (std::uint32_t y = firstRow; y < height; y += rowStep) {
    raw.push_back(0);  // no filter
    for (std::uint32_t x = firstColumn; x < width; x += columnStep) {
      const auto at = (static_cast<std::size_t>(y) * width + x) * 4;
      raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(at),
                 rgba.begin() + static_cast<std::ptrdiff_t>(at + 4));
    }
  }
}

}  // namespace

std::vector<std::uint8_t> pngDeclaringSize(std::uint32_t width, std::uint32_t height) {
  // 8 bits per channel, RGBA, not interlaced; zlib: nothing.
  return pngFile(width, height, 8, 6, false, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
}

std::vector<std::uint8_t> pngOf(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba,
                                bool interlaced) {
  std::vector<std::uint8_t> raw;
  if (interlaced) {
    // Adam7: first row, row step, first column, column step of each pass.
    constexpr std::uint32_t kPasses[7][4] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                                             {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};
    // A 1 × 1 picture gets data from the first pass only: the others start at a row or column
    // outside it and add nothing, not even filter bytes.
    for (const auto& pass : kPasses) appendPixels(raw, rgba, width, pass[0], pass[1], height, pass[2], pass[3]);
  } else {
    appendPixels(raw, rgba, width, 0, 1, height, 0, 1);
  }
  // size goes into compress() as the room available and comes back as the length used, to which
  // the buffer is then cut.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> compressed(size);
  if (compress(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) {
    throw std::runtime_error("compress");
  }
  compressed.resize(size);
  return pngFile(width, height, 8, 6, interlaced, compressed);
}

std::vector<std::uint8_t> pngOfEqualRows(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                                         const std::vector<std::uint8_t>& row) {
  // The leading zero is the filter byte for "no filter". It is part of the repeated segment, since
  // every row needs one.
  std::vector<std::uint8_t> filtered{0};
  filtered.insert(filtered.end(), row.begin(), row.end());
  return pngFile(width, height, bitDepth, colourType, false, repeatedStream(filtered, height));
}

// The size is rounded up to whole segments of 1 MiB: 1500000 asks for two, which inflate to
// 2097152 bytes.
std::vector<std::uint8_t> pngInflatingTo(std::uint64_t inflated, std::size_t chunkBytes) {
  constexpr std::size_t kSegment = 1 << 20;
  return pngFile(1, 1, 8, 6, false,
                 repeatedStream(std::vector<std::uint8_t>(kSegment), (inflated + kSegment - 1) / kSegment), chunkBytes);
}

std::vector<std::uint8_t> withChunk(const std::vector<std::uint8_t>& png, std::string_view type,
                                    const std::vector<std::uint8_t>& data) {
  // The signature takes 8 bytes, the header chunk's length, type and checksum 12, and its data 13.
  // So png must begin with these 33 bytes, and the new chunk goes in at offset 33.
  constexpr std::ptrdiff_t kAfterHeader = 8 + 12 + 13;
  std::vector<std::uint8_t> chunk;
  appendChunk(chunk, type, data);
  std::vector<std::uint8_t> out(png.begin(), png.begin() + kAfterHeader);
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  return out;
}

// The prefix stays uncompressed in front of the stream. The inflated size is rounded up to whole
// segments of 1 MiB, as in pngInflatingTo.
std::vector<std::uint8_t> compressedTextInflatingTo(std::string_view prefix, std::uint64_t inflated) {
  constexpr std::size_t kSegment = 1 << 20;
  std::vector<std::uint8_t> data(prefix.begin(), prefix.end());
  const auto stream = repeatedStream(std::vector<std::uint8_t>(kSegment, 'a'), (inflated + kSegment - 1) / kSegment);
  data.insert(data.end(), stream.begin(), stream.end());
  return data;
}

std::vector<std::uint8_t> jpegOf(std::uint32_t width, std::uint32_t height, JpegOptions options) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  // Grey takes precedence: with scanPerCoefficient set, cmyk has no effect.
  const bool grey = options.scanPerCoefficient;
  const int components = grey ? 1 : options.cmyk ? 4 : 3;
  info.input_components = components;
  info.in_color_space = grey ? JCS_GRAYSCALE : options.cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults follow from the input colour space, so that is set before, and the options that
  // change them come after.
  jpeg_set_defaults(&info);
  info.arith_code = options.arithmetic ? TRUE : FALSE;
  if (options.fullColour) {
    // Equal sampling factors for all components mean that none is stored at a reduced resolution.
    for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
  }
  if (options.progressive) jpeg_simple_progression(&info);
  std::vector<jpeg_scan_info> scans;
  if (grey) {
    // The DC coefficient, then each AC coefficient, first to all but the last bit, then refined.
    for (int refined = 0; refined < 2; ++refined) {
      for (int coefficient = 0; coefficient < DCTSIZE2; ++coefficient) {
        // One component, one coefficient, then the previous and the current bit position.
        // Coefficient 5 gets (0, 1) in the first round and (1, 0) in the second; two rounds of 64
        // make 128 scans.
        scans.push_back({1, {0, 0, 0, 0}, coefficient, coefficient, refined, 1 - refined});
      }
    }
    // Set only once the list is full, because growing it would move its data. This replaces a
    // script that the progressive option set, and scans must live until compression finishes.
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&info, TRUE);
  // One row is built and written for every scanline, so memory for pixels grows with the width and
  // not with the height.
  const std::vector<std::uint8_t> line = grey ? std::vector<std::uint8_t>(width, 128) : [&] {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t x = 0; x < width; ++x) {
      pixels.insert(pixels.end(), {200, 100, 50});
      if (components == 4) pixels.push_back(0);
    }
    return pixels;
  }();
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(line.data());
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // out and size hold the final buffer only after jpeg_finish_compress. The library allocates it
  // with malloc and leaves it to the caller, hence the copy and then free.
  std::vector<std::uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

}  // namespace platform::testing
