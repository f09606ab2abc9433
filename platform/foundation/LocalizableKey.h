// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace platform {

/// Marks a string-table key that a table or a variable hands to a lookup later: the key itself.
/// The check that every key has its English text finds keys by this mark and by the lookup calls.
constexpr const char* localizableKey(const char* key) { return key; }

}  // namespace platform
