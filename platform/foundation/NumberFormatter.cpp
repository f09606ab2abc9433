// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/NumberFormatter.h"

#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>

#include <algorithm>
#include <memory>

#include "platform/foundation/IcuSupport.h"

namespace platform {
namespace {

std::unique_ptr<icu::NumberFormat> decimalFormat(const Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icu_support::toIcu(locale), status));
  if (U_FAILURE(status)) return nullptr;
  return format;
}

}  // namespace

std::string NumberFormatter::fixed(double value, int fractionDigits, const Locale& locale) {
  auto format = decimalFormat(locale);
  fractionDigits = std::clamp(fractionDigits, 0, 20);
  if (!format) return std::to_string(value);
  format->setGroupingUsed(false);
  format->setMinimumFractionDigits(fractionDigits);
  format->setMaximumFractionDigits(fractionDigits);
  format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
  icu::UnicodeString out;
  format->format(value, out);
  return icu_support::toUtf8(out);
}

std::optional<double> NumberFormatter::numberFromString(std::string_view text, const Locale& locale) {
  auto format = decimalFormat(locale);
  if (!format || text.empty()) return std::nullopt;
  const icu::UnicodeString input = icu_support::toUnicode(text);
  icu::Formattable result;
  icu::ParsePosition position(0);
  format->parse(input, result, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const double value = result.getDouble(status);
  if (U_FAILURE(status)) return std::nullopt;
  return value;
}

}  // namespace platform
