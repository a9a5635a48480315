// tavik search: find the cameras on the local network (broadcast and
// multicast search, or multicast only) and list them.
//
// The search sends datagrams to the broadcast address and the multicast
// group; run it only on a network where that is wanted.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands.h"
#include "job_args.h"
#include "json_writer.h"

namespace {

constexpr char kJob[] = "tavik search";
constexpr char kUsage[] =
    "usage: tavik search [--multicast-only] [--json]\n"
    "Searches the local network for cameras and lists every one found: first by\n"
    "multicast (224.0.0.1, at least 10 s per local address), then by broadcast\n"
    "(255.255.255.255, at least two passes of 3 s). --multicast-only leaves out the\n"
    "broadcast. Progress goes to standard error; the list to standard output.\n"
    "Exit status: 0 when the search ran (also when nothing answered), 1 when it could\n"
    "not send, 2 on a bad command line.\n";

// A line at the start and a dot a second on stderr until the search returns.
class Progress {
 public:
  explicit Progress(const char* what) {
    std::fprintf(stderr, "%s: %s", kJob, what);
    std::fflush(stderr);
    thread_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mu_);
      while (!cv_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
        std::fputc('.', stderr);
        std::fflush(stderr);
      }
    });
  }
  ~Progress() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
    std::fputc('\n', stderr);
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

using Getter = HRESULT (CGif89a3::*)(BSTR*);
const std::vector<std::pair<const char*, Getter>> kColumns = {
    {"name", &CGif89a3::get_FoundDevServerName},     {"model", &CGif89a3::get_FoundDevServerModel},
    {"ip", &CGif89a3::get_FoundIPAddress},           {"mask", &CGif89a3::get_FoundSubnetMask},
    {"gateway", &CGif89a3::get_FoundDefaultGateway}, {"mac", &CGif89a3::get_FoundDevMACAddress},
    {"firmware", &CGif89a3::get_FoundDevFWVersion},  {"location", &CGif89a3::get_FoundDevLocation},
};

void Print(CGif89a3& c, bool json) {
  const long n = cli::Number(c, &CGif89a3::get_SearchCount);
  std::vector<std::vector<std::string>> rows;
  for (long i = 0; i < n; ++i) {
    c.put_FoundIndex(i);
    std::vector<std::string> row;
    for (const auto& col : kColumns) row.push_back(cli::Text(c, col.second));
    rows.push_back(std::move(row));
  }
  if (json) {
    std::fputs("[", stdout);
    for (size_t r = 0; r < rows.size(); ++r) {
      std::printf("%s{", r ? "," : "");
      for (size_t k = 0; k < kColumns.size(); ++k)
        std::printf("%s%s:%s", k ? "," : "", shell::JsonString(kColumns[k].first).c_str(),
                    shell::JsonString(rows[r][k]).c_str());
      std::fputs("}", stdout);
    }
    std::fputs("]\n", stdout);
    return;
  }
  std::vector<size_t> width;
  for (const auto& col : kColumns) width.push_back(std::string(col.first).size());
  for (const auto& row : rows)
    for (size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], row[k].size());
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (size_t k = 0; k < cells.size(); ++k) {
      out += cells[k];
      if (k + 1 < cells.size()) out += std::string(width[k] - cells[k].size() + 2, ' ');
    }
    std::printf("%s\n", out.c_str());
  };
  std::vector<std::string> head;
  for (const auto& col : kColumns) head.push_back(col.first);
  line(head);
  for (const auto& row : rows) line(row);
}

}  // namespace

int RunSearchCommand(int argc, char** argv) {
  bool multicast_only = false, json = false;
  std::vector<cli::Option> opts{{"--multicast-only", nullptr, &multicast_only}, {"--json", nullptr, &json}};
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;

  CGif89a3 c;
  LONG r = 0, err = 0;
  {
    Progress progress(multicast_only ? "searching by multicast (at least 10 s per local address)"
                                     : "searching by multicast and broadcast (at least 16 s)");
    if (multicast_only)
      c.SearchCameraMulticast(&r);
    else
      c.SearchCamera(&r);
  }
  c.get_ErrCode(&err);
  // A broadcast search ends with ErrCode 15 (the passes ran out); 12, 13 and
  // 14 mean its socket could not be made, set up or used.
  if (!multicast_only && err >= 12 && err <= 14) {
    std::fprintf(stderr, "%s: the broadcast could not be %s (ErrCode %d)\n", kJob,
                 err == 14 ? "sent" : "set up", int(err));
    Print(c, json);
    return cli::kFailed;
  }
  Print(c, json);
  if (cli::Number(c, &CGif89a3::get_SearchCount) == 0) std::fprintf(stderr, "%s: no camera answered\n", kJob);
  return cli::kOk;
}
