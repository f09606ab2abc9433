// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HTTPURLResponse.h"

#include <charconv>

namespace platform {

// Parses Content-Length as one whole decimal number; trailing text ("12abc"), a negative value or
// an overflow gives -1, like a missing field.
long long HTTPURLResponse::expectedContentLength() const {
  auto text = head_->headerFields.value("Content-Length");
  if (!text) return -1;
  long long n = -1;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (ec != std::errc() || end != text->data() + text->size() || n < 0) return -1;
  return n;
}

}  // namespace platform
