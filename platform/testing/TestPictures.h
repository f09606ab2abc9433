// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::testing {

/// A PNG whose header declares `width` × `height` RGBA pixels and whose image data is an empty
/// compressed stream: 65 bytes for which a decoder that trusts the header makes room before it
/// finds no pixels (16384 × 16384: 1 GiB, twice).
std::vector<std::uint8_t> pngDeclaringSize(std::uint32_t width, std::uint32_t height);

/// A PNG of 8-bit RGBA pixels (`rgba`, row by row), interlaced (Adam7) or not.
std::vector<std::uint8_t> pngOf(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba,
                                bool interlaced = false);

/// A PNG of `width` × `height` pixels whose rows are all `row`: its bytes as the PNG holds them
/// (`bitDepth` bits per channel of the PNG colour type `colourType`), without the filter byte. The
/// row is compressed once and repeated, so that a picture of any size is made at once.
std::vector<std::uint8_t> pngOfEqualRows(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                                         const std::vector<std::uint8_t>& row);

/// A PNG that declares 1 × 1 RGBA pixels (5 bytes of image data with the row's filter byte) and
/// whose image data inflates to `inflated` bytes of zeros: about a thousandth of that as a file, in
/// chunks of at most `chunkBytes` (each chunk short, as a decoder that bounds a chunk's length
/// takes it).
std::vector<std::uint8_t> pngInflatingTo(std::uint64_t inflated, std::size_t chunkBytes = SIZE_MAX);

/// `png` with a chunk of `type` holding `data` right after its header.
std::vector<std::uint8_t> withChunk(const std::vector<std::uint8_t>& png, std::string_view type,
                                    const std::vector<std::uint8_t>& data);

/// The data of a compressed text or profile chunk: `prefix` (its keyword or name, its ending zero
/// and compression method) and a zlib stream that inflates to `inflated` bytes.
std::vector<std::uint8_t> compressedTextInflatingTo(std::string_view prefix, std::uint64_t inflated);

struct JpegOptions {
  bool progressive = false;
  /// Colour at full resolution (4:4:4) rather than at a quarter (4:2:0).
  bool fullColour = false;
  /// Grey, each coefficient in scans of its own, first and refined: 128 scans.
  bool scanPerCoefficient = false;
  /// Arithmetic coding in place of Huffman coding.
  bool arithmetic = false;
  /// CMYK (0, 0, 0, 0) in place of RGB.
  bool cmyk = false;
};

/// A JPEG of `width` × `height` pixels of one colour (200, 100, 50; grey 128 for
/// `scanPerCoefficient`).
std::vector<std::uint8_t> jpegOf(std::uint32_t width, std::uint32_t height, JpegOptions options = {});

}  // namespace platform::testing
