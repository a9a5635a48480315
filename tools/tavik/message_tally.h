// What the shell remembers of the messages posted to its window: for each
// message number, how many arrived that no wait-message statement has taken
// yet. Every message is printed as it comes and nothing else of it is kept,
// so a flood of notifications (thousands of motion messages a minute) costs
// no memory. Not thread-safe: the caller locks.
#pragma once
#include <cstdint>
#include <map>

namespace shell {

class MessageTally {
 public:
  void Arrived(uint32_t message) { ++waiting_[message]; }
  // Takes one arrival of `message`; false when none is waiting.
  bool Take(uint32_t message) {
    auto it = waiting_.find(message);
    if (it == waiting_.end()) return false;
    if (--it->second == 0) waiting_.erase(it);
    return true;
  }
  size_t numbers() const { return waiting_.size(); }  // message numbers with arrivals waiting

 private:
  std::map<uint32_t, uint64_t> waiting_;
};

}  // namespace shell
