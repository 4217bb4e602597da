// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

typedef struct _GAppLaunchContext GAppLaunchContext;

// A GIO launch context that hands the application the activation token Corvane was given, so
// that a Wayland compositor (or an X11 window manager, for a startup ID) lets the browser come to
// the front: in the environment of a program GIO starts (XDG_ACTIVATION_TOKEN,
// DESKTOP_STARTUP_ID), and as the startup ID GIO puts in the platform data of a D-Bus activated
// one ("activation-token", "desktop-startup-id").
namespace TokenLaunchContext {

// A new context (the caller owns the reference); a plain one when `token` is empty.
GAppLaunchContext* create(const QString& token);

// GIO connects to the session bus for every launch, and waits for ever on a bus that takes the
// connection and never answers. From this call on, this process finds no session bus (each
// launch goes on at once, as with none), while the programs it launches get the session bus it
// was given. It changes this process's environment: made before other threads that read it run.
void leaveSessionBus();

} // namespace TokenLaunchContext
