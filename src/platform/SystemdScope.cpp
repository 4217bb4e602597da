// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemdScope.h"

#include "platform/AppIdentity.h"
#include "platform/GioSessionBus.h"
#include "platform/ProcessInfo.h"

#include <gio/gio.h>

#include <unistd.h>

namespace SystemdScope {

namespace {

// How long systemd may take to answer; nobody waits for it but this thread.
constexpr int kCallTimeoutMs = 5000;

} // namespace

// Returns nothing and reports no failure, so callers cannot tell whether the scope was made.
void place(const QString& applicationId, qint64 pid)
{
    const std::optional<QString> unit = AppIdentity::launchScopeName(applicationId, pid);
    if (!unit)
        return;
    const QByteArray cgroup = ProcessInfo::cgroupOf(pid);
    // The cgroup is empty when unknown, as for a process that has ended. Without the first test,
    // two unknown cgroups would compare equal and the call would go ahead.
    if (cgroup.isEmpty() || cgroup != ProcessInfo::cgroupOf(::getpid()))
        return;
    // The connection GIO launched the process over.
    const GObjectPtr<GDBusConnection> bus = GioSessionBus::connection();
    if (!bus)
        return;

    const QByteArray name = unit->toUtf8();
    // The PIDs property is an array of unsigned 32-bit integers, and the array below is built from
    // this variable's raw bytes, so its width must match.
    const auto processID = guint32(pid);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a(sv)"));
    g_variant_builder_add(&properties, "(sv)", "Description",
                          g_variant_new_string("Application launched by Corvane"));
    g_variant_builder_add(
        &properties, "(sv)", "PIDs",
        g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, &processID, 1, sizeof processID));
    // Stays empty, but the method's signature requires the argument. g_variant_new() consumes both
    // builders, so neither is cleared afterwards.
    GVariantBuilder auxiliary;
    g_variant_builder_init(&auxiliary, G_VARIANT_TYPE("a(sa(sv))"));
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
        "org.freedesktop.systemd1.Manager", "StartTransientUnit",
        g_variant_new("(ssa(sv)a(sa(sv)))", name.constData(), "fail", &properties, &auxiliary),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr);
    // Null after a refusal or a timeout; otherwise it holds the path of the queued job, which is
    // not needed.
    if (reply)
        g_variant_unref(reply);
}

} // namespace SystemdScope
