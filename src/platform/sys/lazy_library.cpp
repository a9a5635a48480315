/*
 * Wraps dlopen and dlsym so that a failed open carries through as null symbols, without a dlsym
 * call on a null handle.
 */
#include "platform/sys/lazy_library.h"

#include <dlfcn.h>

namespace sys {

void* OpenLazy(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* LazySymbol(void* handle, const char* name) { return handle ? dlsym(handle, name) : nullptr; }

}  // namespace sys
