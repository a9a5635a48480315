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
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "camera_options.h"
#include "commands.h"
#include "json_writer.h"
#include "tavik/discovery.h"

namespace {

constexpr char kJob[] = "tavik search";
constexpr char kUsage[] =
    "usage: tavik search [--multicast-only] [--json] [--quiet]\n"
    "Searches the local network for cameras and lists every one found: first by\n"
    "multicast (224.0.0.1, at least 10 s per local address), then by broadcast\n"
    "(255.255.255.255, at least two passes of 3 s). --multicast-only leaves out the\n"
    "broadcast. Progress goes to standard error (none with --quiet); the list to\n"
    "standard output.\n"
    "Exit status: 0 when the search ran (also when nothing answered), 1 when it could\n"
    "not send, 2 on a bad command line.\n";

// A line at the start and a dot a second on stderr until the search returns.
class Progress {
 public:
  // The thread waits on the condition in one-second rounds. wait_for returns the value of done_,
  // so a round that times out prints a dot, and setting done_ ends the loop without waiting for
  // the second to finish.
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
  // done_ is set under the mutex so that the thread cannot miss the wake-up between testing the
  // flag and going to sleep. The join comes before the newline, so no dot can follow it, and
  // before the mutex and condition are destroyed.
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

using Column = std::pair<const char*, std::string tavik::DeviceInfo::*>;
// This table fixes the order of the fields for both output forms, and its names serve as JSON keys
// and as column headings. A new DeviceInfo string needs only a new entry here.
const std::vector<Column> kColumns = {
    {"name", &tavik::DeviceInfo::name},
    {"model", &tavik::DeviceInfo::model},
    {"ip", &tavik::DeviceInfo::address},
    {"mask", &tavik::DeviceInfo::subnet_mask},
    {"gateway", &tavik::DeviceInfo::gateway},
    {"mac", &tavik::DeviceInfo::mac},
    {"firmware", &tavik::DeviceInfo::firmware_version},
    {"location", &tavik::DeviceInfo::location},
};

// Copies each device into a row whose cell k belongs to kColumns[k], then writes the rows as a
// JSON array or as an aligned table. Both forms rely on that shared index.
void Print(const std::vector<tavik::DeviceInfo>& found, bool json) {
  std::vector<std::vector<std::string>> rows;
  for (const tavik::DeviceInfo& d : found) {
    std::vector<std::string> row;
    for (const auto& col : kColumns) row.push_back(d.*col.second);
    rows.push_back(std::move(row));
  }
  if (json) {
    std::fputs("[", stdout);
    for (size_t r = 0; r < rows.size(); ++r) {
      // The comma goes before each object except the first, so an empty search still gives a valid
      // array, [].
      std::printf("%s{", r ? "," : "");
      for (size_t k = 0; k < kColumns.size(); ++k)
        std::printf("%s%s:%s", k ? "," : "", shell::JsonString(kColumns[k].first).c_str(),
                    shell::JsonString(rows[r][k]).c_str());
      std::fputs("}", stdout);
    }
    std::fputs("]\n", stdout);
    return;
  }
  // Widths start from the headings, so a column is never narrower than its title even when its
  // cells are empty.
  std::vector<size_t> width;
  for (const auto& col : kColumns) width.push_back(std::string(col.first).size());
  for (const auto& row : rows)
    for (size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], row[k].size());
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (size_t k = 0; k < cells.size(); ++k) {
      out += cells[k];
      // Pads to the column width plus two spaces: with width 5, the cell "cam" gets 5 - 3 + 2 = 4
      // spaces. The last cell gets none, which avoids trailing blanks. The subtraction cannot
      // wrap, because width is the maximum over the headings and rows.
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
  bool multicast_only = false, json = false, quiet = false;
  std::vector<cli::Option> opts{{"--multicast-only", nullptr, &multicast_only},
                                {"--json", nullptr, &json},
                                {"--quiet", nullptr, &quiet}};
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;

  // The lambda limits the life of progress: its destructor stops the dots and ends the line before
  // the result is looked at, so an error or the list starts on a fresh line.
  auto search = [&] {
    std::optional<Progress> progress;
    if (!quiet)
      progress.emplace(multicast_only ? "searching by multicast (at least 10 s per local address)"
                                      : "searching by multicast and broadcast (at least 16 s)");
    return tavik::Search({.multicast_only = multicast_only});
  };
  tavik::Result<std::vector<tavik::DeviceInfo>> found = search();
  if (!found.ok()) return cli::Failed(kJob, found.status());
  Print(*found, json);
  // An empty result is still a success; the note goes to standard error, so it cannot mix with the
  // JSON or the table.
  if (found->empty() && !quiet) std::fprintf(stderr, "%s: no camera answered\n", kJob);
  return cli::kOk;
}
