/*
 * Builds the scene the phases measure: camera processes, a tavik serve configured to read them,
 * and a wait until it reports them playing. The programs are given port 0 and print the port they
 * got, which is parsed from their output, so runs do not clash over ports. Camera comes first
 * because its port goes into Serve's configuration, and WaitPlaying follows with the port Serve
 * returned. CpuOver and RunOver then measure over a window by taking a reading before and after a
 * sleep.
 */
#include "setup.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "codec/base64.h"
#include "http_get.h"

namespace servebench {

std::string Basic(const std::string& user, const std::string& pw) {
  return "Basic " + codec::Base64Encode(user + ":" + pw);
}

std::unique_ptr<Process> Camera(const Args& a, int* port) {
  auto p = std::make_unique<Process>(std::vector<std::string>{a.camsim, "--http-port", "0", "--size",
                                                              "640x480", "--fps", "25", "--user",
                                                              std::string("admin:") + kCameraPassword});
  *port = std::stoi(p->WaitForLine("camsim: http 127.0.0.1:"));
  return p;
}

std::unique_ptr<Process> Serve(const Args& a, const std::vector<int>& ports, uint16_t* port) {
  Process hasher(
      {"sh", "-c", "echo " + std::string(kWebPassword) + " | " + a.tavik + " serve --hash-password"});
  // WaitForLine returns only what follows the prefix, so the prefix is put back when the hash is
  // written to the configuration.
  std::string hash = hasher.WaitForLine("$argon2id$");
  // The bench's own pid in the name keeps two runs at once from sharing a file.
  std::string path = "/tmp/serve_bench_" + std::to_string(getpid()) + ".toml";
  std::ofstream f(path);
  f << "[server]\nmax_connections = 1024\n[[server.user]]\nname = \"" << kWebUser
    << "\"\npassword_hash = \"$argon2id$" << hash << "\"\n";
  for (size_t i = 0; i < ports.size(); ++i)
    f << "[[camera]]\nid = \"cam" << i << "\"\nhost = \"127.0.0.1:" << ports[i]
      << "\"\npassword_env = \"BENCH_CAMERA_PW\"\nstamp = \"box\"\nmotion = true\n";
  // Closing flushes the text to disk before the child opens the file.
  f.close();
  // Has to precede the fork below, since the child inherits the environment; the configuration
  // names only the variable.
  setenv("BENCH_CAMERA_PW", kCameraPassword, 1);
  auto p = std::make_unique<Process>(
      std::vector<std::string>{a.tavik, "serve", "--config", path, "--listen", "127.0.0.1:0", "-q"});
  *port = uint16_t(std::stoi(p->WaitForLine("http://127.0.0.1:")));
  std::remove(path.c_str());  // read at start; the bench leaves nothing behind
  return p;
}

void WaitPlaying(uint16_t port, size_t cameras) {
  // Up to 200 tries with 100 ms between them, so about 20 s plus the requests themselves before it
  // gives up.
  for (int i = 0; i < 200; ++i) {
    std::string list = HttpGet(port, "/api/cameras", Basic(kWebUser, kWebPassword));
    size_t playing = 0;
    for (size_t at = 0; (at = list.find("\"state\":\"playing\"", at)) != std::string::npos; ++at) ++playing;
    if (playing == cameras) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("the cameras do not all play");
}

// Sums over all the processes before and after, so they must all still be running at the end of
// the window.
double CpuOver(const std::vector<Process*>& procs, int seconds) {
  double before = 0, after = 0;
  for (Process* p : procs) before += p->cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (Process* p : procs) after += p->cpu_seconds();
  return after - before;
}

double RunOver(const Process& p, int seconds) {
  double before = p.run_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return p.run_seconds() - before;
}

}  // namespace servebench
