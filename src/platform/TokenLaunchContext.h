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

} // namespace TokenLaunchContext
