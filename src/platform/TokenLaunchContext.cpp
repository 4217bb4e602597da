#include "platform/TokenLaunchContext.h"

#include <gio/gio.h>

namespace {

struct CorvaneLaunchContext {
    GAppLaunchContext parent;
    gchar* token;
};

struct CorvaneLaunchContextClass {
    GAppLaunchContextClass parent;
};

G_DEFINE_TYPE(CorvaneLaunchContext, corvane_launch_context, G_TYPE_APP_LAUNCH_CONTEXT)

// GIO asks this for the startup notification of every launch of an entry with StartupNotify.
gchar* startupNotifyID(GAppLaunchContext* context, GAppInfo*, GList*)
{
    return g_strdup(reinterpret_cast<CorvaneLaunchContext*>(context)->token);
}

void finalize(GObject* object)
{
    g_free(reinterpret_cast<CorvaneLaunchContext*>(object)->token);
    G_OBJECT_CLASS(corvane_launch_context_parent_class)->finalize(object);
}

void corvane_launch_context_class_init(CorvaneLaunchContextClass* type)
{
    G_OBJECT_CLASS(type)->finalize = &finalize;
    G_APP_LAUNCH_CONTEXT_CLASS(type)->get_startup_notify_id = &startupNotifyID;
}

void corvane_launch_context_init(CorvaneLaunchContext* context)
{
    context->token = nullptr;
}

} // namespace

GAppLaunchContext* TokenLaunchContext::create(const QString& token)
{
    if (token.isEmpty())
        return g_app_launch_context_new();
    auto* context = static_cast<CorvaneLaunchContext*>(
        g_object_new(corvane_launch_context_get_type(), nullptr));
    const QByteArray value = token.toUtf8();
    context->token = g_strdup(value.constData());
    // For programs started from entries without StartupNotify, which GIO asks nothing.
    g_app_launch_context_setenv(&context->parent, "XDG_ACTIVATION_TOKEN", value.constData());
    g_app_launch_context_setenv(&context->parent, "DESKTOP_STARTUP_ID", value.constData());
    return &context->parent;
}
