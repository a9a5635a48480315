// libcurl, opened on first use: linking it (and the many libraries it
// brings) would load them at the start of every run of the command line tool
// that holds the web host, a few milliseconds of CPU each time.
#pragma once
// The table's members are called through pointers: curl's type-checking
// macros of the same names must not stand in their way.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include "platform/sys/lazy_library.h"

namespace hooks {

#define TAVIK_CURL_FUNCTIONS(X)    \
  X(lib, curl_global_init)         \
  X(lib, curl_easy_init)           \
  X(lib, curl_easy_setopt)         \
  X(lib, curl_easy_getinfo)        \
  X(lib, curl_easy_cleanup)        \
  X(lib, curl_easy_strerror)       \
  X(lib, curl_multi_init)          \
  X(lib, curl_multi_cleanup)       \
  X(lib, curl_multi_add_handle)    \
  X(lib, curl_multi_remove_handle) \
  X(lib, curl_multi_perform)       \
  X(lib, curl_multi_info_read)     \
  X(lib, curl_multi_poll)          \
  X(lib, curl_multi_wakeup)        \
  X(lib, curl_slist_append)        \
  X(lib, curl_slist_free_all)      \
  X(lib, curl_url)                 \
  X(lib, curl_url_set)             \
  X(lib, curl_url_get)             \
  X(lib, curl_url_cleanup)         \
  X(lib, curl_free)

struct CurlLibrary {
  TAVIK_CURL_FUNCTIONS(TAVIK_LAZY_MEMBER)
};

// Null when the library or one of its functions cannot be found. The first
// call initialises the library (curl_global_init): make it before threads
// that use curl start.
const CurlLibrary* LoadCurl();

}  // namespace hooks
