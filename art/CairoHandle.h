#pragma once
// Owns one cairo object and releases it when it goes out of scope, also when drawing throws.
// Converts to the raw pointer, so it is passed to cairo calls as it stands.
#include <cairo.h>

namespace art {

template <class T, void (*Release)(T*)>
class CairoHandle {
public:
    explicit CairoHandle(T* object) : object_(object) {}
    ~CairoHandle() {
        if (object_ != nullptr) Release(object_);
    }
    CairoHandle(const CairoHandle&) = delete;
    CairoHandle& operator=(const CairoHandle&) = delete;

    T* get() const { return object_; }
    operator T*() const { return object_; }

private:
    T* object_;
};

using CairoPattern = CairoHandle<cairo_pattern_t, cairo_pattern_destroy>;
using CairoContext = CairoHandle<cairo_t, cairo_destroy>;
using CairoSurface = CairoHandle<cairo_surface_t, cairo_surface_destroy>;

}  // namespace art
