// SPDX-License-Identifier: Apache-2.0
#include "platform/media/MediaError.h"

namespace platform::media {

// Turns the kind of a media error into a fixed English sentence.
std::string MediaError::localizedDescription() const {
  switch (kind_) {
    case Kind::noOutputURL:
      return "The export has no output file.";
    case Kind::fileExists:
      return "A file already exists at the export's output.";
    case Kind::cannotRead:
      return "The recording could not be read.";
    case Kind::cannotWrite:
      return "The export's file could not be written.";
    case Kind::cancelled:
      return "The export was cancelled.";
  }
  // Reached only for a value that no case names; without a default, compilers can warn about an
  // unhandled kind.
  return "The media operation failed.";
}

}  // namespace platform::media
