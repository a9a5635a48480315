// What the config and users jobs share: their common options, the control
// aimed at the camera through its members, and the reading of the block.
// Header-only so each job's source stays self-contained.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/gif89a3.h"
#include "platform/com/bstr.h"

namespace jobs {

struct CameraOptions {
  std::string host;  // as RemoteHost takes it: "name", "a.b.c.d" or "a.b.c.d:port"
  std::string user = "admin";
  std::string password;  // --password, else $TAVIK_PASSWORD
  bool json = false;
  bool show_passwords = false;
  std::vector<std::string> rest;  // arguments the job reads itself
};

// Parses the common options; false (with a message) on a bad command line.
inline bool ParseCameraOptions(int argc, char** argv, CameraOptions* o, const char* usage) {
  if (const char* env = std::getenv("TAVIK_PASSWORD")) o->password = env;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      std::exit(0);
    } else if (a == "--host") {
      if (!value(&o->host)) break;
    } else if (a == "--user") {
      if (!value(&o->user)) break;
    } else if (a == "--password") {
      if (!value(&o->password)) break;
    } else if (a == "--json") {
      o->json = true;
    } else if (a == "--show-passwords") {
      o->show_passwords = true;
    } else {
      o->rest.push_back(a);
    }
  }
  if (o->host.empty()) {
    std::fprintf(stderr, "%s: --host is required\n%s", argv[0], usage);
    return false;
  }
  return true;
}

inline com::Bstr Wide(const std::string& utf8) { return com::BstrFromUtf8(utf8); }
inline std::string Narrow(BSTR b) {
  com::Bstr owned = com::Bstr::Attach(b);
  return com::Utf16ToUtf8(owned.view());
}

// Credentials first, then RemoteHost (which finds the camera and settles its
// kind), then the configuration block. False with a message on failure.
inline bool OpenAndRead(CGif89a3& c, const CameraOptions& o, const char* job) {
  c.put_UserName(Wide(o.user).get());
  c.put_Password(Wide(o.password).get());
  c.put_RemoteHost(Wide(o.host).get());
  LONG mode = 99;
  c.get_TCPMode(&mode);
  if (mode == 99) {
    std::fprintf(stderr, "%s: no camera answered at %s\n", job, o.host.c_str());
    return false;
  }
  LONG r = 0, err = 0;
  c.GetConfig(&r);
  c.get_ErrCode(&err);
  if (r != -1) {
    std::fprintf(stderr, "%s: reading the configuration failed (ErrCode %d)\n", job, int(err));
    return false;
  }
  return true;
}

// Writes the image back; false with a message on failure.
inline bool WriteBack(CGif89a3& c, const char* job) {
  LONG r = 0, err = 0;
  c.SetConfig(1, 0, &r);  // mode 1: the camera applies the new block
  c.get_ErrCode(&err);
  if (r != -1) {
    std::fprintf(stderr, "%s: writing the configuration failed (result %d, ErrCode %d)\n", job, int(r),
                 int(err));
    return false;
  }
  return true;
}

}  // namespace jobs
