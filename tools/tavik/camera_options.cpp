/*
 * Gives the camera jobs their common options, the opening of the camera and their messages on
 * standard error. A job registers the options with AddTo, parses, calls Check, and then calls
 * Open, which builds the target and reports a failure through Failed. Note and Detail both print
 * through Line and differ in which flag silences or enables them.
 */
#include "camera_options.h"

#include <cstdio>
#include <cstdlib>

#include "platform/net/wire_trace.h"

namespace cli {
namespace {

constexpr size_t kMaxHost = 71;  // the camera address field holds 71 characters

// Takes a va_list because a variadic function cannot pass its \"...\" on directly; Note and Detail
// start and end the list around this call.
void Line(const char* job, const char* format, va_list args) {
  std::fprintf(stderr, "%s: ", job);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}

}  // namespace

// The entries point into this object, so it must stay in place and alive until the arguments have
// been parsed.
void CameraOptions::AddTo(std::vector<Option>* opts, bool with_timeout) {
  if (with_timeout) opts->push_back({"--timeout", &timeout});
  opts->push_back({"--host", &host});
  opts->push_back({"--user", &user});
  opts->push_back({"--password", &password});
  opts->push_back({"--verbose", nullptr, &verbose});
  opts->push_back({"--quiet", nullptr, &quiet});
}

// Must succeed before Target or Open is used, since Target dereferences `host` without testing it.
// It also turns the --timeout text into timeout_s, which keeps its default of 15 when the option
// is absent.
bool CameraOptions::Check(const char* job, const char* usage) {
  if (!host || host->empty()) {
    UsageError(job, "--host is required", usage);
    return false;
  }
  // A host of 71 characters passes and one of 72 is refused; a port written into the text counts
  // too.
  if (host->size() > kMaxHost) {
    UsageError(job, "--host is longer than 71 characters", usage);
    return false;
  }
  if (timeout && !ParseLong(*timeout, 1, 3600, &timeout_s)) {
    UsageError(job, "--timeout wants seconds from 1 to 3600", usage);
    return false;
  }
  if (verbose && quiet) {
    UsageError(job, "--verbose and --quiet exclude each other", usage);
    return false;
  }
  return true;
}

tavik::Target CameraOptions::Target() const {
  tavik::Target t;
  t.host = *host;
  t.user = user.value_or("admin");
  // A given --password, even an empty one, keeps the environment from being looked at.
  if (password) {
    t.password = *password;
  } else if (const char* env = std::getenv("TAVIK_PASSWORD")) {
    t.password = env;
  }
  return t;
}

bool Open(tavik::Camera& camera, const CameraOptions& o, const char* job) {
  // The sink is installed before camera.Open so that the opening exchange is traced too. It
  // captures the `job` pointer, not the text, so the string must outlive the sink.
  if (o.verbose)  // each request and answer line, the credential masked
    net::SetWireTraceSink([job](std::string_view line) {
      // A string_view need not end in a NUL, so the length is passed explicitly.
      std::fprintf(stderr, "%s: %.*s\n", job, int(line.size()), line.data());
    });
  const tavik::Target t = o.Target();
  Detail(o, job, "opening %s as %s", t.host.c_str(), t.user.c_str());
  if (tavik::Status s = camera.Open(t); !s.ok()) {
    Failed(job, s);
    return false;
  }
  Detail(o, job, "camera at %s port %d, %s", t.host.c_str(), camera.port(),
         camera.mode() == tavik::Mode::kTcp ? "TCP mode" : "HTTP");
  return true;
}

// Returns the exit code so that a job can print the cause and leave in one statement.
int Failed(const char* job, const tavik::Status& status) {
  std::fprintf(stderr, "%s: %s\n", job, status.message().c_str());
  return kFailed;
}

void Note(const CameraOptions& o, const char* job, const char* format, ...) {
  if (o.quiet) return;
  va_list args;
  va_start(args, format);
  Line(job, format, args);
  va_end(args);
}

void Detail(const CameraOptions& o, const char* job, const char* format, ...) {
  if (!o.verbose) return;
  va_list args;
  va_start(args, format);
  Line(job, format, args);
  va_end(args);
}

// The handler keeps the `job` pointer for as long as the camera may call it, so pass a string of
// static lifetime, as a job name constant is.
void TraceEvents(tavik::Camera& camera, const CameraOptions& o, const char* job) {
  if (!o.verbose) return;
  camera.OnEvent([job](const tavik::Event& e) {
    std::string line(tavik::EventKindName(e.kind));
    if (e.kind == tavik::EventKind::kState) line += std::string(" ") + std::string(tavik::StateName(e.state));
    if (!e.failure.ok()) line += ": " + e.failure.message();
    if (e.kind == tavik::EventKind::kNotification)
      line += " " + std::to_string(e.message) + " lParam " + std::to_string(e.lparam);
    std::fprintf(stderr, "%s: event %s\n", job, line.c_str());
  });
}

}  // namespace cli
