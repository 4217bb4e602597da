// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TokenLaunchContext.h"

#include <gio/gio.h>

#include <QByteArray>

#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kBusVariable = "DBUS_SESSION_BUS_ADDRESS";
// A session bus address no connection is made to: its transport does not exist.
constexpr const char* kNoBus = "disabled:";
// Whether this process left the session bus, and then the address the programs it launches get
// (unset when none).
bool leftBus = false;
std::optional<QByteArray> launchedBus;

struct CorvaneLaunchContext {
    GAppLaunchContext parent;
    gchar* token;
};

struct CorvaneLaunchContextClass {
    GAppLaunchContextClass parent;
};

GObjectClass* parentClass = nullptr;

// GIO asks this for the startup notification of every launch of an entry with StartupNotify.
gchar* startupNotifyID(GAppLaunchContext* context, GAppInfo*, GList*)
{
    return g_strdup(reinterpret_cast<CorvaneLaunchContext*>(context)->token);
}

void finalize(GObject* object)
{
    g_free(reinterpret_cast<CorvaneLaunchContext*>(object)->token);
    parentClass->finalize(object);
}

void classInit(gpointer type, gpointer)
{
    parentClass = static_cast<GObjectClass*>(g_type_class_peek_parent(type));
    static_cast<GObjectClass*>(type)->finalize = &finalize;
    static_cast<GAppLaunchContextClass*>(type)->get_startup_notify_id = &startupNotifyID;
}

void instanceInit(GTypeInstance* instance, gpointer)
{
    reinterpret_cast<CorvaneLaunchContext*>(instance)->token = nullptr;
}

GType launchContextType()
{
    static const GType type = g_type_register_static_simple(
        g_app_launch_context_get_type(), "CorvaneLaunchContext", sizeof(CorvaneLaunchContextClass),
        &classInit, sizeof(CorvaneLaunchContext), &instanceInit, GTypeFlags(0));
    return type;
}

} // namespace

GAppLaunchContext* TokenLaunchContext::create(const QString& token)
{
    GAppLaunchContext* context = nullptr;
    if (token.isEmpty()) {
        context = g_app_launch_context_new();
    } else {
        auto* own = static_cast<CorvaneLaunchContext*>(g_object_new(launchContextType(), nullptr));
        const QByteArray value = token.toUtf8();
        own->token = g_strdup(value.constData());
        context = &own->parent;
        // For programs started from entries without StartupNotify, which GIO asks nothing.
        g_app_launch_context_setenv(context, "XDG_ACTIVATION_TOKEN", value.constData());
        g_app_launch_context_setenv(context, "DESKTOP_STARTUP_ID", value.constData());
    }
    if (leftBus && launchedBus)
        g_app_launch_context_setenv(context, kBusVariable, launchedBus->constData());
    else if (leftBus)
        g_app_launch_context_unsetenv(context, kBusVariable);
    return context;
}

void TokenLaunchContext::leaveSessionBus()
{
    if (leftBus)
        return;
    leftBus = true;
    if (const char* given = std::getenv(kBusVariable))
        launchedBus = QByteArray(given);
    ::setenv(kBusVariable, kNoBus, 1);
}
