// OpenSSL, opened on first use. Only mail over TLS needs it; linking it would
// load libssl and libcrypto at the start of every program that uses the
// control (about a millisecond of CPU for each run of the command line tool).
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/sys/lazy_library.h"

namespace mail {

// The functions the TLS session calls, each from its library.
#define TAVIK_TLS_FUNCTIONS(X)             \
  X(ssl, TLS_client_method)                \
  X(ssl, SSL_CTX_new)                      \
  X(ssl, SSL_CTX_free)                     \
  X(ssl, SSL_CTX_ctrl)                     \
  X(ssl, SSL_CTX_set_verify)               \
  X(ssl, SSL_CTX_set_default_verify_paths) \
  X(ssl, SSL_CTX_load_verify_locations)    \
  X(ssl, SSL_new)                          \
  X(ssl, SSL_free)                         \
  X(ssl, SSL_set_fd)                       \
  X(ssl, SSL_ctrl)                         \
  X(ssl, SSL_set1_host)                    \
  X(ssl, SSL_get0_param)                   \
  X(ssl, SSL_connect)                      \
  X(ssl, SSL_read)                         \
  X(ssl, SSL_write)                        \
  X(ssl, SSL_pending)                      \
  X(ssl, SSL_get_error)                    \
  X(ssl, SSL_get_verify_result)            \
  X(ssl, SSL_shutdown)                     \
  X(crypto, X509_VERIFY_PARAM_set1_ip_asc) \
  X(crypto, X509_verify_cert_error_string) \
  X(crypto, ERR_get_error)                 \
  X(crypto, ERR_clear_error)               \
  X(crypto, ERR_error_string_n)

struct TlsLibrary {
  TAVIK_TLS_FUNCTIONS(TAVIK_LAZY_MEMBER)
};

// Opens the libraries (once; later calls return the first answer). Null when
// one of them or one of the functions cannot be found.
const TlsLibrary* LoadTls();

}  // namespace mail
