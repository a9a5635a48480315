// What every phase of the serve bench starts: simulated cameras, a tavik
// serve over them, and the wait until they play.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "process.h"

namespace servebench {

struct Args {
  std::string tavik, camsim;
  int cameras = 16, seconds = 20, viewers = 50;
};

inline constexpr char kWebUser[] = "bench";
inline constexpr char kWebPassword[] = "bench-pass";
inline constexpr char kCameraPassword[] = "campw";

std::string Basic(const std::string& user, const std::string& pw);
// A tavik-camsim at 640 x 480, 25 pictures a second; its HTTP port in *port.
std::unique_ptr<Process> Camera(const Args& a, int* port);
// tavik serve over the cameras on `ports` (date stamp, motion); its port in *port.
std::unique_ptr<Process> Serve(const Args& a, const std::vector<int>& ports, uint16_t* port);
void WaitPlaying(uint16_t port, size_t cameras);
// The CPU the processes use over `seconds`, in seconds.
double CpuOver(const std::vector<Process*>& procs, int seconds);
// One process's CPU over `seconds`, to the nanosecond (Process::run_seconds).
double RunOver(const Process& p, int seconds);

void CamerasPhase(const Args& a);
void ViewersPhase(const Args& a);

}  // namespace servebench
