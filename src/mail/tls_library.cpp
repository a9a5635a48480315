#include "mail/tls_library.h"

#include <dlfcn.h>

namespace mail {
namespace {

#if OPENSSL_VERSION_MAJOR >= 3
#define TAVIK_TLS_SONAME(lib) "lib" #lib ".so.3"
#else
#define TAVIK_TLS_SONAME(lib) "lib" #lib ".so.1.1"
#endif

const TlsLibrary* Open() {
  static TlsLibrary lib;
  // Kept open for the life of the process.
  void* crypto = dlopen(TAVIK_TLS_SONAME(crypto), RTLD_NOW | RTLD_LOCAL);
  void* ssl = crypto ? dlopen(TAVIK_TLS_SONAME(ssl), RTLD_NOW | RTLD_LOCAL) : nullptr;
  bool ok = ssl != nullptr;
#define TAVIK_TLS_LOAD(handle, name)                                      \
  if (ok) {                                                               \
    lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    ok = lib.name != nullptr;                                             \
  }
  TAVIK_TLS_FUNCTIONS(TAVIK_TLS_LOAD)
#undef TAVIK_TLS_LOAD
  return ok ? &lib : nullptr;
}

}  // namespace

const TlsLibrary* LoadTls() {
  static const TlsLibrary* const loaded = Open();
  return loaded;
}

}  // namespace mail
