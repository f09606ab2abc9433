// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/Category.h"

#include "kit/core/RecordFields.h"

namespace brenvoldkit {

BRENVOLD_RECORD_CODING(Category)

}  // namespace brenvoldkit
