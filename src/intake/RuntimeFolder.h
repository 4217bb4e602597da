// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace RuntimeFolder {

// $XDG_RUNTIME_DIR/`name`, when the runtime directory is an absolute path: made first when
// `make`, and checked to be a folder of this user's that only they can use; else nothing.
// Qt-free: the forwarder uses it as well as the instance.
std::optional<std::string> own(const char* name, bool make);

} // namespace RuntimeFolder
