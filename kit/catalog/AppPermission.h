// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvoldkit {

/// A permission on an app. The server's format gives it no fields; nothing reads it yet.
class AppPermission {};

}  // namespace brenvoldkit
