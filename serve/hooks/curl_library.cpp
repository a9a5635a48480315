/*
 * Opens libcurl at run time and fills a static table with its functions; LoadCurl runs this once
 * and keeps the result, null included.
 */
#include "serve/hooks/curl_library.h"

namespace hooks {
namespace {

const CurlLibrary* Open() {
  static CurlLibrary table;
  void* lib = sys::OpenLazy("libcurl.so.4");
  bool ok = lib != nullptr;
  TAVIK_CURL_FUNCTIONS(TAVIK_LAZY_LOAD)
  ok = ok && table.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok ? &table : nullptr;
}

}  // namespace

const CurlLibrary* LoadCurl() {
  static const CurlLibrary* const loaded = Open();
  return loaded;
}

}  // namespace hooks
