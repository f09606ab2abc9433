// SPDX-License-Identifier: Apache-2.0
// The folders of this build, for tests and tools that read files of the source tree. Included
// into every translation unit of the targets that link brenvold_build_paths; the folders
// themselves are compiled into that library only, so that every other object is the same in
// every clone of the repository (and ccache shares it between clones).
#pragma once

namespace brenvold_build {
extern const char* const sourceDir;
extern const char* const binaryDir;
extern const char* const demoDataDir;
}  // namespace brenvold_build

#define BRENVOLD_SOURCE_DIR (::brenvold_build::sourceDir)
#define BRENVOLD_BINARY_DIR (::brenvold_build::binaryDir)
#define BRENVOLD_DEMO_DATA_DIR (::brenvold_build::demoDataDir)
