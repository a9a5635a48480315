// Libraries opened on first use (dlopen) rather than linked, so that a
// program pays for loading them only when it uses them. A library's table
// lists its functions once, X(handle, name), and gets its members and its
// loading from the macros below:
//
//   #define FOO_FUNCTIONS(X) X(foo, foo_open) X(foo, foo_close)
//   struct FooLibrary { FOO_FUNCTIONS(TAVIK_LAZY_MEMBER) };
//   ...  void* foo = sys::OpenLazy("libfoo.so.1"); bool ok = foo != nullptr;
//        FooLibrary table; FOO_FUNCTIONS(TAVIK_LAZY_LOAD)  // ok: every function found
#pragma once

#define TAVIK_LAZY_MEMBER(lib, name) decltype(&::name) name = nullptr;
#define TAVIK_LAZY_LOAD(lib, name) \
  ok = ok && (table.name = reinterpret_cast<decltype(&::name)>(::sys::LazySymbol(lib, #name))) != nullptr;

namespace sys {

// The library of that file name, kept open for the life of the process;
// null when it cannot be opened.
void* OpenLazy(const char* soname);
void* LazySymbol(void* handle, const char* name);

}  // namespace sys
