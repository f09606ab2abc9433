// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include "app/login/LoginState.h"
#include "app/login/ShowTermsInput.h"

namespace brenvold {

/// The terms screen as the login screen's "TermsViewController" segue prepares it.
class ShowTermsInputReceiver {
 public:
  virtual ~ShowTermsInputReceiver() = default;
  virtual void setInput(std::optional<ShowTermsInput> input) = 0;
};

/// The data-collection notice as the login screen's "DataCollectionViewController" segue prepares it:
/// `onFinished` hears the notice's result exactly once; empty when the sender was of another kind.
class DataCollectionFinishReceiver {
 public:
  virtual ~DataCollectionFinishReceiver() = default;
  virtual void setOnFinished(InitialState::Continuation onFinished) = 0;
};

}  // namespace brenvold
