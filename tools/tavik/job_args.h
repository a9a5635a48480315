// What the camera jobs share: the camera options, opening a camera through
// the members, and the two windows a host gives the control. The command-line
// conventions themselves (args.h) are every program's.
//
// Exit codes of every job: 0 done, 1 the camera (or mail) operation failed,
// 2 a bad command line. --help and --version print and return 0.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "bstr_text.h"
#include "control/gif89a3.h"
#include "platform/win/window.h"

namespace cli {

using tools::kFailed;
using tools::kHelpShown;
using tools::kOk;
using tools::kUsage;
using tools::Number;
using tools::Option;
using tools::ParseArgs;
using tools::ParseLong;
using tools::Text;
using tools::UsageError;
using tools::Wide;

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
