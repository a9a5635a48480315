// tavik io: read a camera's inputs, outputs, alarm-action switches and clock;
// switch the outputs first when asked (the camera reads them back).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "camera_options.h"
#include "commands.h"
#include "deadline.h"
#include "json_writer.h"
#include "time_text.h"

namespace {

constexpr char kJob[] = "tavik io";
constexpr char kUsage[] =
    "usage: tavik io --host HOST[:PORT] [--user U] [--password P] [--out1 0|1] [--out2 0|1] [--json]\n"
    "                [--timeout S] [--verbose | --quiet]\n"
    "Switches the outputs that are given, then reads the camera's real-time data and\n"
    "prints inputs, outputs, the image-upload and image-e-mail switches and the\n"
    "camera's time (ISO 8601 local time). Inputs are reported by cameras in TCP mode\n"
    "only (n/a otherwise). The 4XX series has no inputs or outputs the control\n"
    "speaks. The password may also come from $TAVIK_PASSWORD.\n"
    "--timeout S gives up after S seconds when the camera does not answer\n"
    "(default 15).\n"
    "Exit status: 0 done, 1 when reading or switching failed (the cause is printed\n"
    "first; an output that does not read back as asked counts as failed), 2 on a\n"
    "bad command line.\n";

}  // namespace

// Works in a fixed order: check the whole command line, switch the outputs that were asked for,
// then read the state once and print it. No camera call is made until every argument has passed.
int RunIoCommand(int argc, char** argv) {
  cli::CameraOptions cam;
  std::optional<std::string> out1, out2, family;
  bool json = false;
  std::vector<cli::Option> opts{
      {"--out1", &out1}, {"--out2", &out2}, {"--json", nullptr, &json}, {"--family", &family}};
  cam.AddTo(&opts);
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!cam.Check(kJob, kUsage)) return cli::kUsage;
  // --family is in the option table only so that it can be refused here with a reason and a
  // pointer to the probe job; any value is refused.
  if (family)
    return cli::UsageError(kJob,
                           "the 4XX series has no inputs or outputs the control speaks ('tavik probe "
                           "--family 4xx' reads what it tells)",
                           kUsage);
  // -1 marks an output that was not given and must be left as it is. With '--out2 0' alone the
  // array ends as {-1, 0}, so only output 2 is switched, to off.
  long want[2] = {-1, -1};
  const std::optional<std::string>* given[2] = {&out1, &out2};
  for (int k = 0; k < 2; ++k)
    if (*given[k] && !cli::ParseLong(**given[k], 0, 1, &want[k]))
      return cli::UsageError(kJob, "--out" + std::to_string(k + 1) + " wants 0 or 1", kUsage);

  // Armed only after the arguments are accepted, and in force until the function returns, so
  // opening, switching and reading share one limit of timeout_s seconds.
  jobs::Deadline deadline(kJob, *cam.host, std::chrono::seconds(cam.timeout_s));
  tavik::Camera c;
  if (!cli::Open(c, cam, kJob)) return cli::kFailed;
  int rc = cli::kOk;
  for (int k = 0; k < 2; ++k) {
    if (want[k] < 0) continue;
    // Outputs are numbered from 1 on the camera and from 0 in the array, hence k + 1.
    if (tavik::Status s = c.SetOutput(k + 1, want[k] == 1); !s.ok()) {
      cli::Failed(kJob, s);
      // A connection or login that failed fails every read as well.
      if (s.cause() != tavik::Cause::kCameraFailed && s.cause() != tavik::Cause::kBadAnswer)
        return cli::kFailed;
      // The camera itself is still answering, so the other output is tried and the state is read
      // all the same; the failure is kept for the exit status.
      rc = cli::kFailed;
    }
  }
  tavik::Result<tavik::RealTime> rt = c.ReadRealTime();
  if (!rt.ok()) return cli::Failed(kJob, rt.status());
  const tavik::Io& io = rt->io;
  // Outside TCP mode the input values mean nothing, so both printers below replace them instead of
  // showing a number that looks real.
  const bool inputs = c.mode() == tavik::Mode::kTcp;
  // The parsed clock is preferred; when there is none, the time is made from the camera's own
  // text.
  const std::string time =
      rt->clock ? tools::IsoTime(tools::ToCivil(*rt->clock)) : tools::IsoFromCameraText(rt->clock_text);
  if (json) {
    // A bare null keeps the object valid JSON and distinct from an input that reads 0.
    auto in = [&](int v) { return inputs ? std::to_string(v) : std::string("null"); };
    std::printf(
        "{\"in1\":%s,\"in2\":%s,\"out1\":%d,\"out2\":%d,\"image_upload\":%d,\"image_email\":%d,"
        "\"time\":%s}\n",
        in(io.input1).c_str(), in(io.input2).c_str(), io.output1, io.output2, io.image_upload, io.email_image,
        shell::JsonString(time).c_str());
  } else {
    auto in = [&](int v) { return inputs ? std::to_string(v) : std::string("n/a"); };
    std::printf("in1=%s\nin2=%s\nout1=%d\nout2=%d\nimage_upload=%d\nimage_email=%d\ntime=%s\n",
                in(io.input1).c_str(), in(io.input2).c_str(), io.output1, io.output2, io.image_upload,
                io.email_image, time.c_str());
  }
  // Still the failure status if a switch failed above, even though a complete state has been
  // printed.
  return rc;
}
