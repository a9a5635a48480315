// What the camera jobs share: the camera options (--host, --user, --password
// or $TAVIK_PASSWORD, --verbose, --quiet), opening the camera through the
// public API, and how a failure is told: one line "JOB: CAUSE" on standard
// error, first, in the words of the library's Status.
//
// Exit codes of every job: 0 done, 1 the camera (or mail, or file) operation
// failed, 2 a bad command line. --help and --version print and return 0.
#pragma once
#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "tavik/camera.h"

namespace cli {

using tools::kFailed;
using tools::kHelpShown;
using tools::kOk;
using tools::kUsage;
using tools::Option;
using tools::ParseArgs;
using tools::ParseLong;
using tools::UsageError;

struct CameraOptions {
  std::optional<std::string> host, user, password, timeout;
  bool verbose = false, quiet = false;
  long timeout_s = 15;  // the whole job's limit (--timeout), after Check

  // `with_timeout`: the job takes --timeout S (snapshot bounds itself by --wait).
  void AddTo(std::vector<Option>* opts, bool with_timeout = true);
  // --host given and not too long, --timeout a number; false after a usage
  // message.
  bool Check(const char* job, const char* usage);
  // The camera to open: user "admin" unless given; the password from
  // --password, else $TAVIK_PASSWORD. Never printed.
  tavik::Target Target() const;
};

// Opens the camera. False after the cause on stderr ("JOB: connection refused
// by 127.0.0.1:8481").
bool Open(tavik::Camera& camera, const CameraOptions& o, const char* job);

// "JOB: MESSAGE" for a failed Status on stderr; returns kFailed.
int Failed(const char* job, const tavik::Status& status);

// A progress or note line on stderr unless --quiet; with --verbose also the
// details lines (Detail). With --verbose, Open also shows every request and
// answer line of the camera's exchanges (the credential masked).
void Note(const CameraOptions& o, const char* job, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void Detail(const CameraOptions& o, const char* job, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Prints the camera's events while it lives, with --verbose: connection
// states and their causes, recording and notifications.
void TraceEvents(tavik::Camera& camera, const CameraOptions& o, const char* job);

}  // namespace cli
