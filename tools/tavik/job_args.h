// What the everyday jobs (probe, search, set-address, io, time, snapshot,
// record, mail) share: the option parser, the camera options, opening a
// camera through the members, the two windows a host gives the control, and
// text conversions. Header-only so each job's source stays self-contained.
//
// Exit codes of every job: 0 done, 1 the camera (or mail) operation failed,
// 2 a bad command line. --help prints the job's usage and returns 0.
#pragma once
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "control/gif89a3.h"
#include "platform/com/bstr.h"
#include "platform/win/window.h"

namespace cli {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;
constexpr int kHelpShown = -1;  // ParseArgs: --help was printed, the job returns 0

// One option: a value option (`value` set) or a switch (`flag` set).
struct Option {
  const char* name;
  std::optional<std::string>* value = nullptr;
  bool* flag = nullptr;
};

// Parses argv[1..] against opts. Returns kOk, kHelpShown, or kUsage after a
// message on stderr ("JOB: ..." and the usage). A value option given twice
// keeps the last value; positional arguments are refused.
inline int ParseArgs(int argc, char** argv, const std::vector<Option>& opts, const char* job,
                     const char* usage) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return kHelpShown;
    }
    const Option* hit = nullptr;
    for (const Option& o : opts)
      if (a == o.name) hit = &o;
    if (!hit) {
      std::fprintf(stderr, "%s: unknown argument '%s'\n%s", job, a.c_str(), usage);
      return kUsage;
    }
    if (hit->flag) {
      *hit->flag = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: %s needs a value\n%s", job, a.c_str(), usage);
      return kUsage;
    }
    *hit->value = argv[++i];
  }
  return kOk;
}

inline int UsageError(const char* job, const std::string& why, const char* usage) {
  std::fprintf(stderr, "%s: %s\n%s", job, why.c_str(), usage);
  return kUsage;
}

// A whole decimal number in [lo, hi].
inline bool ParseLong(const std::string& s, long lo, long hi, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end || errno == ERANGE || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Exactly `parts` decimal numbers 0..255 separated by dots ("10.0.0.1",
// "0.80.194.1.2.3").
inline bool IsDotted(const std::string& s, int parts) {
  size_t pos = 0;
  for (int k = 0; k < parts; ++k) {
    size_t dot = s.find('.', pos);
    const bool last = k == parts - 1;
    if (last != (dot == std::string::npos)) return false;
    long v = 0;
    if (!ParseLong(s.substr(pos, last ? std::string::npos : dot - pos), 0, 255, &v)) return false;
    if (s[pos] == '+' || s[pos] == '-' || s[pos] == ' ') return false;
    pos = dot + 1;
  }
  return true;
}

inline com::Bstr Wide(const std::string& utf8) { return com::BstrFromUtf8(utf8); }
inline std::string Narrow(BSTR b) {
  com::Bstr owned = com::Bstr::Attach(b);
  return com::Utf16ToUtf8(owned.view());
}
// A text property of the control.
inline std::string Text(CGif89a3& c, HRESULT (CGif89a3::*get)(BSTR*)) {
  BSTR b = nullptr;
  (c.*get)(&b);
  return Narrow(b);
}
inline long Number(CGif89a3& c, HRESULT (CGif89a3::*get)(LONG*)) {
  LONG v = 0;
  (c.*get)(&v);
  return v;
}

// --host, --user, --password; the password also from $TAVIK_PASSWORD. The
// password is never printed.
struct CameraOptions {
  std::optional<std::string> host, user, password;
  void AddTo(std::vector<Option>* opts) {
    opts->push_back({"--host", &host});
    opts->push_back({"--user", &user});
    opts->push_back({"--password", &password});
  }
  bool Check(const char* job, const char* usage) const {
    if (!host || host->empty()) {
      UsageError(job, "--host is required", usage);
      return false;
    }
    if (host->size() > kMaxHost) {  // RemoteHost would cut it
      UsageError(job, "--host is longer than 71 characters", usage);
      return false;
    }
    return true;
  }
  static constexpr size_t kMaxHost = 71;
};

// Credentials first, then RemoteHost, which finds the camera and settles its
// kind (TCPMode). False with a message when the kind stays unknown.
inline bool OpenCamera(CGif89a3& c, const CameraOptions& o, const char* job) {
  std::string password = o.password.value_or("");
  if (!o.password)
    if (const char* env = std::getenv("TAVIK_PASSWORD")) password = env;
  c.put_UserName(Wide(o.user.value_or("admin")).get());
  c.put_Password(Wide(password).get());
  c.put_RemoteHost(Wide(*o.host).get());
  if (Number(c, &CGif89a3::get_TCPMode) == 99) {
    std::fprintf(stderr, "%s: the camera at %s could not be reached\n", job, o.host->c_str());
    return false;
  }
  return true;
}

// The control's window and the host window a host gives the control, so that
// it plays and posts its notifications. The destructor stops the video and
// takes both windows away again.
class HostWindows {
 public:
  explicit HostWindows(CGif89a3& c) : c_(c), control_(win::CreateWindow()), host_(win::CreateWindow()) {
    c_.AttachWindow(control_);
    c_.put_MainhWnd(host_);
  }
  ~HostWindows() {
    c_.Stop();
    c_.DetachWindow();
    win::DestroyWindow(host_);
    win::DestroyWindow(control_);
  }
  HostWindows(const HostWindows&) = delete;
  HostWindows& operator=(const HostWindows&) = delete;
  win::HWND host() const { return host_; }

 private:
  CGif89a3& c_;
  win::HWND control_, host_;
};

}  // namespace cli
