// tavik io: read a camera's inputs, outputs, alarm-action switches and clock;
// switch the outputs first when asked, and check them by reading back.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "job_args.h"
#include "json_writer.h"
#include "time_text.h"

namespace {

constexpr char kJob[] = "tavik io";
constexpr char kUsage[] =
    "usage: tavik io --host HOST[:PORT] [--user U] [--password P] [--out1 0|1] [--out2 0|1] [--json]\n"
    "Switches the outputs that are given, then reads the camera's real-time data and\n"
    "prints inputs, outputs, the image-upload and image-e-mail switches and the\n"
    "camera's time (ISO 8601 local time). Inputs are reported by cameras in TCP mode only (n/a otherwise).\n"
    "The password may also come from $TAVIK_PASSWORD.\n"
    "Exit status: 0 done, 1 when reading or switching failed (an output that does\n"
    "not read back as asked counts as failed), 2 on a bad command line.\n";

}  // namespace

int RunIoCommand(int argc, char** argv) {
  cli::CameraOptions cam;
  std::optional<std::string> out1, out2;
  bool json = false;
  std::vector<cli::Option> opts{{"--out1", &out1}, {"--out2", &out2}, {"--json", nullptr, &json}};
  cam.AddTo(&opts);
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!cam.Check(kJob, kUsage)) return cli::kUsage;
  long want[2] = {-1, -1};
  const std::optional<std::string>* given[2] = {&out1, &out2};
  for (int k = 0; k < 2; ++k)
    if (*given[k] && !cli::ParseLong(**given[k], 0, 1, &want[k]))
      return cli::UsageError(kJob, "--out" + std::to_string(k + 1) + " wants 0 or 1", kUsage);

  CGif89a3 c;
  if (!cli::OpenCamera(c, cam, kJob)) return cli::kFailed;
  HRESULT (CGif89a3::*put[2])(LONG) = {&CGif89a3::put_IOOut1, &CGif89a3::put_IOOut2};
  HRESULT (CGif89a3::*get[2])(LONG*) = {&CGif89a3::get_IOOut1, &CGif89a3::get_IOOut2};
  bool switch_failed[2] = {false, false};
  for (int k = 0; k < 2; ++k)
    if (want[k] >= 0) switch_failed[k] = (c.*put[k])(LONG(want[k])) != S_OK;  // S_FALSE: refused (TCP mode)

  LONG r = 0, err = 0;
  c.GetRealTimeData(&r);
  c.get_ErrCode(&err);
  if (r != -1) {
    std::fprintf(stderr, "%s: reading the real-time data failed (ErrCode %d)\n", kJob, int(err));
    return cli::kFailed;
  }
  int rc = cli::kOk;
  for (int k = 0; k < 2; ++k) {
    if (want[k] < 0) continue;
    const long now = cli::Number(c, get[k]);
    if (switch_failed[k] || now != want[k]) {
      std::fprintf(stderr, "%s: output %d did not switch to %ld (it reads %ld)\n", kJob, k + 1, want[k], now);
      rc = cli::kFailed;
    }
  }
  const bool inputs = cli::Number(c, &CGif89a3::get_TCPMode) == 0;
  const long in1 = cli::Number(c, &CGif89a3::get_IOIn1), in2 = cli::Number(c, &CGif89a3::get_IOIn2);
  const long o1 = cli::Number(c, &CGif89a3::get_IOOut1), o2 = cli::Number(c, &CGif89a3::get_IOOut2);
  const long upload = cli::Number(c, &CGif89a3::get_ImageUpload);
  const long email = cli::Number(c, &CGif89a3::get_EmailImage);
  const std::string time = tools::IsoFromCameraText(cli::Text(c, &CGif89a3::get_TimeString));
  if (json) {
    auto in = [&](long v) { return inputs ? std::to_string(v) : std::string("null"); };
    std::printf(
        "{\"in1\":%s,\"in2\":%s,\"out1\":%ld,\"out2\":%ld,\"image_upload\":%ld,\"image_email\":%ld,"
        "\"time\":%s}\n",
        in(in1).c_str(), in(in2).c_str(), o1, o2, upload, email, shell::JsonString(time).c_str());
  } else {
    auto in = [&](long v) { return inputs ? std::to_string(v) : std::string("n/a"); };
    std::printf("in1=%s\nin2=%s\nout1=%ld\nout2=%ld\nimage_upload=%ld\nimage_email=%ld\ntime=%s\n",
                in(in1).c_str(), in(in2).c_str(), o1, o2, upload, email, time.c_str());
  }
  return rc;
}
