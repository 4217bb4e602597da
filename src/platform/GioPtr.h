// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gio/gio.h>

#include <memory>

// Owning pointers for GLib and GObject values.
struct GObjectUnref {
    // g_object_unref() does not accept null, so the check lets the deleter be called directly as
    // well.
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
// Takes over one reference. For a borrowed object, call g_object_ref() first, as
// GioSessionBus::connection() does.
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
    void operator()(GError* error) const
    {
        if (error)
            g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GKeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileFree>;

struct GStrvFree {
    // Frees each string and then the array, which must end with a null pointer.
    void operator()(gchar** list) const { g_strfreev(list); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;
