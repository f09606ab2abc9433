// SPDX-License-Identifier: Apache-2.0
#pragma once

// The decoders behind `Image::decode`: one per format the organisation's server sends pictures in.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace platform::ui::pictures {

/// What a decode may cost.
struct DecodeBounds {
  /// The longest side a picture may declare; beyond, it is refused from its header.
  std::uint32_t maxDeclaredSide = 0;
  /// The pixels kept: a larger picture is reduced until it fits this box in one orientation or
  /// the other.
  int keptLongSide = 0;
  int keptShortSide = 0;
  /// Memory a decoder may take besides the pixels it keeps (a progressive JPEG's coefficients).
  std::size_t workingBytes = 0;
};

/// RGBA pixels, 8 bits per channel, row by row.
struct DecodedPixels {
  int width = 0;
  int height = 0;
  std::unique_ptr<std::uint8_t[]> rgba;
};

/// Whether `bytes` begin as a PNG or a JPEG file does.
bool looksLikePng(std::span<const std::uint8_t> bytes);
bool looksLikeJpeg(std::span<const std::uint8_t> bytes);

/// Nothing when the bytes are no whole picture of the format, declare more than the bounds allow,
/// hold more compressed data than their declared rows need (a PNG: refused as the data beyond the
/// last row begins, without inflating it) or are arithmetic-coded (a JPEG).
///
/// `bytesRead`, when given, is set to how much of `bytes` the PNG decoder took in before it ended.
std::optional<DecodedPixels> decodePng(std::span<const std::uint8_t> bytes, const DecodeBounds& bounds,
                                       std::size_t* bytesRead = nullptr);
std::optional<DecodedPixels> decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeBounds& bounds);

/// Whether `width` × `height` pixels fit the kept box of `bounds`, in one orientation or the other.
bool fitsKeptBox(std::uint64_t width, std::uint64_t height, const DecodeBounds& bounds);

}  // namespace platform::ui::pictures
