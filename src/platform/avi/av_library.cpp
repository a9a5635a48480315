#include "platform/avi/av_library.h"

#include <dlfcn.h>

#include <cstdarg>
#include <string>

#include "platform/sys/debug.h"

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

// FFmpeg's own messages go to the system's debug output rather than to the
// host's standard error; warnings and errors only.
void LogToDebugOutput(void* avcl, int level, const char* fmt, va_list vl) {
  if (level > AV_LOG_WARNING) return;
  char line[1024];
  int print_prefix = 1;
  g_av.av_log_format_line2(avcl, level, fmt, vl, line, sizeof line, &print_prefix);
  std::string text = std::string("FFmpeg: ") + line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  sys::OutputDebugString(text);
}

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
  if (!ok) return nullptr;
  g_av.av_log_set_callback(LogToDebugOutput);
  return &g_av;
}

}  // namespace

const AvLibrary* LoadAv() {
  static const AvLibrary* const loaded = Open();
  return loaded;
}

const AvLibrary& Av() { return g_av; }

}  // namespace avi
