/*
 * Turns the command line into an Options for the viewer. Parse collects the raw option texts,
 * checks the numbers through Number, and then fills in the camera target, the credentials and the
 * file settings. Range errors end in a usage message and an early return, by which time some
 * fields of *o may already be changed, so the caller should use *o only after a result of 0.
 */
#include "view_options.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "args.h"

namespace view {
namespace {

// The defaults quoted here for frames, timeout, user and snapshot directory are set in Options and
// Parse, and the limits in the error texts there; keep them in step.
constexpr char kUsage[] =
    "usage: tavik-view --host HOST[:PORT] [options]\n"
    "Shows a camera's live picture in a window, with a line of frame rate and\n"
    "connection state (and the cause when the camera cannot be reached). A camera\n"
    "that cannot be reached is tried again every 3 s; a stream that stops bringing\n"
    "pictures for 5 s is started anew.\n"
    "  --host HOST[:PORT]   camera address (name or dotted IP); the port may also be\n"
    "                       given with --port (default 8481)\n"
    "  --port N             camera port\n"
    "  --user NAME          camera user (default admin)\n"
    "  --password TEXT      camera password (else $TAVIK_PASSWORD, which keeps it out\n"
    "                       of the process list)\n"
    "  --tcp-mode 0|1       camera kind (1 HTTP, 0 the camera's TCP protocol); skips\n"
    "                       the probe\n"
    "  --width N --height N the picture's size on screen (default: as the camera\n"
    "                       sends it); a quarter turn turns the window too\n"
    "  --snapshots DIR      where s writes its pictures (default: the current\n"
    "                       directory); names never repeat an existing file\n"
    "  --screenshot FILE    after --frames pictures, write the window to FILE (PNG)\n"
    "                       and quit\n"
    "  --frames N           pictures to wait for before the screenshot (default 10)\n"
    "  --timeout S          with --screenshot: write it anyway after S seconds, then\n"
    "                       exit 1 (default 20)\n"
    "  --keys TEXT          press these keys first (for scripts and tests)\n"
    "keys: r rotate by 90 degrees, m mirror, d date stamp, s snapshot, h hide or show\n"
    "the status line, q or Esc quit.\n"
    "Exit status: 0 done, 1 no display or the screenshot failed, 2 a bad command line.\n";

// An absent option counts as valid and leaves *out alone, so whatever the caller put there
// beforehand is the default. A text that does not parse or lies outside lo..hi also leaves *out
// unchanged.
bool Number(const std::optional<std::string>& s, long lo, long hi, int* out) {
  if (!s) return true;
  long v = 0;
  if (!tools::ParseLong(*s, lo, hi, &v)) return false;
  *out = int(v);
  return true;
}

}  // namespace

int Parse(int argc, char** argv, Options* o) {
  // Optionals keep \"not given\" apart from \"given but empty\", which matters for the password
  // and for the width and height pair.
  std::optional<std::string> host, port, user, password, tcp_mode, width, height, frames, timeout, screenshot,
      keys, snapshots;
  std::vector<tools::Option> opts{{"--host", &host},         {"--port", &port},
                                  {"--user", &user},         {"--password", &password},
                                  {"--tcp-mode", &tcp_mode}, {"--width", &width},
                                  {"--height", &height},     {"--frames", &frames},
                                  {"--timeout", &timeout},   {"--screenshot", &screenshot},
                                  {"--keys", &keys},         {"--snapshots", &snapshots}};
  // ParseArgs has its own result codes; they are mapped here to the ones Parse promises, 1 for
  // help or version shown and 2 for a bad command line.
  if (int rc = tools::ParseArgs(argc, argv, opts, kProgram, kUsage); rc != tools::kOk)
    return rc == tools::kHelpShown ? 1 : 2;
  if (!host || host->empty()) return tools::UsageError(kProgram, "--host is required", kUsage);
  // A mode of -1 lies outside the accepted 0 to 1, so it still means \"not given\" after Number
  // has run.
  int port_number = 0, mode = -1;
  if (!Number(port, 1, 65535, &port_number))
    return tools::UsageError(kProgram, "--port wants 1 to 65535", kUsage);
  if (!Number(tcp_mode, 0, 1, &mode)) return tools::UsageError(kProgram, "--tcp-mode wants 0 or 1", kUsage);
  // One dimension without the other is refused: --width 640 alone passes its range check but fails
  // the has_value comparison. With neither given, both stay 0, which means the camera's own size.
  if (!Number(width, 16, 4096, &o->width) || !Number(height, 16, 4096, &o->height) ||
      (width.has_value() != height.has_value()))
    return tools::UsageError(kProgram, "--width and --height go together, 16 to 4096 each", kUsage);
  if (!Number(frames, 1, 100000, &o->frames) || !Number(timeout, 1, 3600, &o->timeout_s))
    return tools::UsageError(kProgram, "--frames wants 1 or more, --timeout 1 to 3600 seconds", kUsage);
  o->target.host = *host;
  if (port) {
    // Any colon in the host counts as a port already given, so \"cam:80\" with --port 81 is
    // refused. Otherwise the port is appended as typed: \"cam\" and \"8481\" become \"cam:8481\".
    if (host->find(':') != std::string::npos)
      return tools::UsageError(kProgram, "give the port in --host or with --port, not both", kUsage);
    o->target.host += ":" + *port;
  }
  // Without --tcp-mode the target's mode is left untouched, so that the camera kind is probed.
  if (mode >= 0) o->target.mode = mode == 0 ? tavik::Mode::kTcp : tavik::Mode::kHttp;
  o->target.user = user.value_or("admin");
  // The option wins over the environment even when it is empty; with neither, the target keeps its
  // own default password.
  if (password)
    o->target.password = *password;
  else if (const char* env = std::getenv("TAVIK_PASSWORD"))
    o->target.password = env;
  o->screenshot = screenshot.value_or("");
  o->keys = keys.value_or("");
  o->snapshot_dir = snapshots.value_or(".");
  return 0;
}

}  // namespace view
