/*
 * Builds the table of simulated cameras, one entry per row. Two small helpers set the transport
 * flag and bundle the name, faults and settings; AllFaults lists the rows through them. The soak's
 * main keeps the rows whose name contains the --only text, so "refuse" picks four: the two plain
 * refusals and the two names that end in "refused".
 */
#include "fault_table.h"

namespace soak {
namespace {

bench::CameraKind Http(std::string name, camsim::Faults f) { return {std::move(name), false, f, {}}; }
bench::CameraKind Tcp(std::string name, camsim::Faults f, camsim::TcpSettings t = {}) {
  // The name acts as a switch here: a zero rate becomes 9 unless the row is called exactly "tcp
  // unpaced", so that name cannot change without this test.
  if (t.frame_rate == 0 && name != "tcp unpaced") t.frame_rate = 9;  // 100 ms between requests
  return {std::move(name), true, f, t};
}

}  // namespace

std::vector<bench::CameraKind> AllFaults() {
  using F = camsim::Faults;
  using G = camsim::TcpSettings::Greeting;
  // Numbers in the names are plain text, so a changed fault value needs its name changed too.
  return {
      Http("http clean", F{}),
      Http("http refuse", F{.refuse = true}),
      Http("http delay 300 ms", F{.delay_ms = 300}),
      Http("http cut at 20 KB", F{.close_after_bytes = 20000}),
      Http("http garbage", F{.garbage = true}),
      Http("http no header end", F{.no_header_end = true}),
      Http("http keep open", F{.keep_open = true}),
      Http("http 401 video", F{.video_unauthorized = true}),
      Http("http stall after 50", F{.stall_after_frames = 50}),
      Http("http drop after 40", F{.drop_after_frames = 40}),
      Http("http wrong boundary", F{.wrong_boundary = true}),
      Http("http no part length", F{.no_part_length = true}),
      Http("http oversized part", F{.oversized_part = 160000}),
      Http("http damaged 1 in 7", F{.damaged_every = 7}),
      Tcp("tcp clean", F{}),
      Tcp("tcp unpaced", F{}),
      Tcp("tcp refuse", F{.refuse = true}),
      Tcp("tcp delay 300 ms", F{.delay_ms = 300}),
      Tcp("tcp cut at 20 KB", F{.close_after_bytes = 20000}),
      Tcp("tcp oversized picture", F{.oversized_part = 70000}),
      Tcp("tcp damaged 1 in 7", F{.damaged_every = 7}),
      Tcp("tcp challenge login", F{}, camsim::TcpSettings{.greeting = G::kChallenge}),
      Tcp("tcp greeting refused", F{}, camsim::TcpSettings{.greeting = G::kRefuse}),
      Tcp("tcp greeting skipped", F{}, camsim::TcpSettings{.greeting = G::kSkip}),
      Tcp("tcp outputs refused", F{}, camsim::TcpSettings{.refuse_outputs = true}),
  };
}

}  // namespace soak
