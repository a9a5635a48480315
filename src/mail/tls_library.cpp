/*
 * Opens libcrypto, then libssl, under the file names that fit the OpenSSL headers' version, and
 * fills one function table. The first call's answer is final: a failure is not retried.
 */
#include "mail/tls_library.h"

namespace mail {
namespace {

#if OPENSSL_VERSION_MAJOR >= 3
#define TAVIK_TLS_SONAME(lib) "lib" #lib ".so.3"
#else
#define TAVIK_TLS_SONAME(lib) "lib" #lib ".so.1.1"
#endif

const TlsLibrary* Open() {
  static TlsLibrary table;
  void* crypto = sys::OpenLazy(TAVIK_TLS_SONAME(crypto));
  void* ssl = crypto ? sys::OpenLazy(TAVIK_TLS_SONAME(ssl)) : nullptr;
  bool ok = ssl != nullptr;
  TAVIK_TLS_FUNCTIONS(TAVIK_LAZY_LOAD)
  return ok ? &table : nullptr;
}

}  // namespace

const TlsLibrary* LoadTls() {
  static const TlsLibrary* const loaded = Open();
  return loaded;
}

}  // namespace mail
