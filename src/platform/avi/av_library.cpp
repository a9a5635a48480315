#include "platform/avi/av_library.h"

#include <dlfcn.h>

namespace avi {
namespace {

// The libraries of the versions the headers describe.
#define TAVIK_AV_SONAME(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)

struct Handles {
  void* avutil = dlopen(TAVIK_AV_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  void* avcodec = dlopen(TAVIK_AV_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  void* avformat = dlopen(TAVIK_AV_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  void* swscale = dlopen(TAVIK_AV_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
};

AvLibrary g_av;

const AvLibrary* Open() {
  static Handles h;  // kept open for the life of the process
  bool ok = h.avutil && h.avcodec && h.avformat && h.swscale;
#define TAVIK_AV_LOAD(lib, name)                                          \
  if (ok) {                                                               \
    g_av.name = reinterpret_cast<decltype(&::name)>(dlsym(h.lib, #name)); \
    ok = g_av.name != nullptr;                                            \
  }
  TAVIK_AV_FUNCTIONS(TAVIK_AV_LOAD)
#undef TAVIK_AV_LOAD
  return ok ? &g_av : nullptr;
}

}  // namespace

const AvLibrary* LoadAv() {
  static const AvLibrary* const loaded = Open();
  return loaded;
}

const AvLibrary& Av() { return g_av; }

}  // namespace avi
