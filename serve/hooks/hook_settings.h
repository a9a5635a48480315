// One [[hook]] of the configuration: where the events go and which ones.
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace hooks {

struct HookSettings {
  std::string url;                          // http:// or https://; may carry a token: never logged whole
  std::vector<std::string> events;          // event kinds ("motion", "recording", ...); empty: all
  std::chrono::milliseconds timeout{5000};  // per attempt, connecting included
  int retries = 3;                          // attempts after the first, 1 s, 2 s, 4 s ... apart
  std::string ca_file;                      // https: CA certificates; empty: the system's store

  bool Wants(const std::string& kind) const;
};

// "host:port" of the URL, for log lines (no user, password, path or query).
std::string HookLabel(const std::string& url);

}  // namespace hooks
