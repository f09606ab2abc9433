// SPDX-License-Identifier: Apache-2.0
// JSON coding of the catalogue's smaller records.
#include "kit/catalog/AppAutoDeployment.h"
#include "kit/catalog/DeploymentProvider.h"
#include "kit/catalog/ItunesResult.h"
#include "kit/catalog/VppToken.h"
#include "kit/core/RecordFields.h"

namespace brenvoldkit {

BRENVOLD_RECORD_CODING(AppAutoDeployment)
BRENVOLD_RECORD_CODING(DeploymentProvider)
BRENVOLD_RECORD_CODING(ItunesResult)
BRENVOLD_RECORD_CODING(ItunesResultWrapper)
BRENVOLD_RECORD_CODING(VppToken)

}  // namespace brenvoldkit
