// tavik register: the control's self-registration in the registry store.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "control/framework/registration.h"
#include "control/module.h"
#include "platform/sys/registry_store.h"

namespace {

const char kUsage[] =
    "usage: tavik register [--unregister] [--list] [--registry FILE] [MODULE]\n"
    "\n"
    "Registers MODULE (default: this program) as the server of the control's class:\n"
    "its program identifiers, class key and type library entries under\n"
    "HKEY_CLASSES_ROOT of the registry store. --unregister removes them; --list\n"
    "prints what the store holds for them. The store is FILE, else $TAVIK_REGISTRY,\n"
    "else ~/.local/share/tavik/registry.\n"
    "Exit status: 0 done, 1 the store could not be read or written, 2 bad usage.\n";

// readlink does not terminate what it writes, so the string is built from the returned length n. A
// failure returns -1 and yields an empty string.
std::string SelfPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Prints a key and its values, then calls itself for each subkey, joining the names with a
// backslash. A key that is absent prints nothing, so a partly filled store lists just what it
// holds.
void List(const sys::RegistryStore& reg, const std::string& key) {
  if (!reg.KeyExists(key)) return;
  std::printf("[%s]\n", key.c_str());
  // A value with an empty name prints as a bare @, while other names are put in quotes.
  for (const auto& [name, data] : reg.Values(key))
    std::printf("%s=\"%s\"\n", name.empty() ? "@" : ("\"" + name + "\"").c_str(), data.c_str());
  for (const auto& sub : reg.SubKeys(key)) List(reg, key + "\\" + sub);
}

}  // namespace

int RunRegisterCommand(int argc, char** argv) {
  bool unregister = false, list = false;
  const char* module = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!std::strcmp(argv[i], "--unregister")) {
      unregister = true;
    } else if (!std::strcmp(argv[i], "--list")) {
      list = true;
    } else if (!std::strcmp(argv[i], "--registry") && i + 1 < argc) {
      ::setenv("TAVIK_REGISTRY", argv[++i], 1);
    } else if (!module && argv[i][0] != '-') {
      module = argv[i];
    } else {
      // A second bare word ends up here too, and so does --registry as the last argument, because
      // neither passes the tests above.
      std::fprintf(stderr, "tavik register: unknown option '%s'\n%s", argv[i], kUsage);
      return 2;
    }
  }
  // This has to follow the option loop, since --registry takes effect by setting TAVIK_REGISTRY in
  // the environment.
  const std::string path = sys::RegistryStore::DefaultPath();
  // Listing returns before the registration calls, so --list together with --unregister removes
  // nothing.
  if (list) {
    sys::RegistryStore reg(path);
    if (!reg.Load()) {
      std::fprintf(stderr, "tavik register: cannot read '%s'\n", path.c_str());
      return 1;
    }
    for (const char* k : {"Gif89.Gif89.1", "Gif89.Gif89", "CLSID\\{7F642DF6-9C09-49df-99BF-1E1777F7EA92}",
                          "TypeLib\\{F20FDCE1-A918-4081-A1A8-D54396A5E27A}",
                          "Interface\\{5ECF0FCD-0450-4357-B8E2-50DCF91A1259}"})
      List(reg, control::framework::FullKey(k));
    return 0;
  }
  // Only registration uses this path; the unregister call takes no module.
  std::string self = module ? module : SelfPath();
  HRESULT hr = unregister ? DllUnregisterServer() : DllRegisterServer(self);
  if (FAILED(hr)) {
    std::fprintf(stderr, "tavik register: %s failed (0x%08X) on '%s'\n",
                 unregister ? "unregistration" : "registration", unsigned(hr), path.c_str());
    return 1;
  }
  std::printf("%s %s\n", unregister ? "unregistered from" : "registered in", path.c_str());
  return 0;
}
