// Test support: what ffprobe and ffmpeg make of an AVI file we wrote. Used by
// the unit tests of the AVI layer and the recording tests; not part of the
// library.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace avi::probe {

// Runs a shell command, returns its standard output (and standard error when
// `with_stderr`); `status` receives the exit code.
inline std::string Run(const std::string& cmd, int* status = nullptr, bool with_stderr = false) {
  std::string full = cmd + (with_stderr ? " 2>&1" : " 2>/dev/null");
  std::string out;
  FILE* p = popen(full.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

inline std::string Quote(const std::string& path) {
  std::string q = "'";
  for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The video stream as ffprobe reads it (packets and decoded frames counted).
struct Probe {
  bool ok = false;
  std::string codec_name, codec_tag_string, time_base, r_frame_rate;
  int width = 0, height = 0;
  long nb_frames = -1;        // index entries (slots), -1 when unknown
  long nb_read_packets = -1;  // frames stored
  long nb_read_frames = -1;   // frames decoded
  double duration = -1;       // seconds, -1 when unknown
  std::vector<long> pts;      // slot of each stored frame
  std::vector<bool> key;      // key-frame flag of each stored frame
};

inline Probe ProbeFile(const std::string& path) {
  Probe p;
  int rc = 0;
  std::string out =
      Run("ffprobe -v error -select_streams v:0 -count_packets -count_frames -of default=nw=1 -show_entries "
          "stream=codec_name,codec_tag_string,width,height,time_base,r_frame_rate,nb_frames,nb_read_packets,"
          "nb_read_frames,duration " +
              Quote(path),
          &rc);
  if (rc != 0) return p;
  std::map<std::string, std::string> kv;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = line.find('=');
    if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  auto num = [&](const char* k) { return kv.count(k) && kv[k] != "N/A" ? std::atol(kv[k].c_str()) : -1L; };
  p.codec_name = kv["codec_name"];
  p.codec_tag_string = kv["codec_tag_string"];
  p.time_base = kv["time_base"];
  p.r_frame_rate = kv["r_frame_rate"];
  p.width = int(num("width"));
  p.height = int(num("height"));
  p.nb_frames = num("nb_frames");
  p.nb_read_packets = num("nb_read_packets");
  p.nb_read_frames = num("nb_read_frames");
  p.duration = kv.count("duration") && kv["duration"] != "N/A" ? std::atof(kv["duration"].c_str()) : -1;
  std::string pk =
      Run("ffprobe -v error -select_streams v:0 -of csv=p=0 -show_entries packet=pts,flags " + Quote(path));
  pos = 0;
  while (pos < pk.size()) {
    size_t end = pk.find('\n', pos);
    if (end == std::string::npos) end = pk.size();
    std::string line = pk.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    p.pts.push_back(std::atol(line.c_str()));
    p.key.push_back(line.find(",K") != std::string::npos);
  }
  p.ok = true;
  return p;
}

// ffmpeg decodes the whole file; returns what it printed at level "error"
// (empty: no error) and sets `status`.
inline std::string DecodeErrors(const std::string& path, int* status) {
  return Run("ffmpeg -nostdin -v error -i " + Quote(path) + " -f null -", status, true);
}

}  // namespace avi::probe
