// SPDX-License-Identifier: Apache-2.0
#pragma once

// Strict JSON coding of records over nlohmann::ordered_json: the values' coding, the records'
// coding from their field lists, and decoding straight from a JsonView (each part in its own
// header, which includes only the parts below it: values, then records, then views).

#include "platform/foundation/JsonRecordCoding.h"  // IWYU pragma: export
#include "platform/foundation/JsonValueCoding.h"   // IWYU pragma: export
#include "platform/foundation/JsonViewDecoding.h"  // IWYU pragma: export
