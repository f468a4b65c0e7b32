#pragma once

#include <gmime/gmime.h>

#include <memory>

// What the mail layer's sources share about GMime: its one-time set-up and
// owning handles for its objects.

// Sets GMime up once per process (thread-safe). It is never torn down: its
// tables are wanted until the process ends.
void EnsureGMime();

struct GObjectUnref {
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};

// One reference to a GObject, dropped when the handle goes.
template <typename T> using GObjectRef = std::unique_ptr<T, GObjectUnref>;

struct GFreeMemory {
    void operator()(void* memory) const { g_free(memory); }
};

// A text GLib allocated for us.
using GText = std::unique_ptr<char, GFreeMemory>;
