// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

#include <optional>

// The modifier keys held on the keyboard now, as the X server tells them: Corvane's window is
// not focused when a link arrives, so only the server knows. Nothing where it cannot be asked
// (a Wayland session, whose X server sees only its own clients' keys; no display), or where the
// server does not answer within a moment.
namespace HeldKeys {

std::optional<Qt::KeyboardModifiers> read();

} // namespace HeldKeys
