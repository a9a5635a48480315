#include "serve/mqtt/mosquitto_library.h"

namespace mqtt {
namespace {

const MosquittoLibrary* Open() {
  static MosquittoLibrary table;
  void* lib = sys::OpenLazy("libmosquitto.so.1");  // the soname of libmosquitto 1.x and 2.x
  bool ok = lib != nullptr;
  TAVIK_MOSQUITTO_FUNCTIONS(TAVIK_LAZY_LOAD)
  if (ok) table.mosquitto_lib_init();
  return ok ? &table : nullptr;
}

}  // namespace

const MosquittoLibrary* LoadMosquitto() {
  static const MosquittoLibrary* const loaded = Open();
  return loaded;
}

}  // namespace mqtt
