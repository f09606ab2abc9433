// SPDX-License-Identifier: Apache-2.0
#include "app/files/ServerShareList.h"

#include <utility>

namespace brenvold {

// Turns a JSON list of share records into `Share` objects. One way decodes the whole list and
// converts it afterwards; the other walks a view and converts each record before reading the next.
// In both, a record that cannot be decoded fails the whole list, while one that yields no share is
// skipped.
platform::DecodeResult<ServerShareList> ServerShareList::fromJson(const platform::Json& json, const std::string& path) {
  auto records = platform::decodeJson<std::vector<brenvoldkit::BrenvoldShare>>(json, path);
  if (!records) return records.error();
  ServerShareList out;
  out.shares.reserve(records.value().size());
  for (auto& record : records.value()) {
    if (auto share = Share::fromBrenvoldShare(std::move(record))) out.shares.push_back(std::move(share));
  }
  return out;
}

bool ServerShareList::fromJsonView(const platform::JsonView& view, ServerShareList& out) {
  using brenvoldkit::BrenvoldShare;
  namespace json = platform::json_detail;
  // Clearing keeps the vector's capacity, so a reused list that has some skips the reservation
  // below.
  out.shares.clear();
  if (view.kind() != platform::JsonView::Kind::array) return false;
  // The list's room is made once its first element is read: one whose first is refused is refused
  // there, whatever its length.
  platform::JsonElementCursor elements(view);
  platform::JsonView element;
  for (std::size_t index = 0; elements.next(element); ++index) {
    if (!view.hasRoom(0)) return false;
    BrenvoldShare record;
    if (!json::readView(element, record) ||
        (out.shares.capacity() == 0 && !json::reserveElements(view, out.shares, view.size()))) {
      // The index counts skipped records too: a refusal of the third record is reported at "[2]".
      json::unwindRefusal(view, element, "[" + std::to_string(index) + "]", json::expectedOf<BrenvoldShare>());
      return false;
    }
    if (auto share = Share::fromBrenvoldShare(std::move(record))) out.shares.push_back(std::move(share));
  }
  return true;
}

}  // namespace brenvold
