// The whole-job time limit of a camera job. A camera that takes the
// connection and then says nothing can hold a single library call for
// minutes; the job says so at the limit and ends, instead of waiting on.
//
// Arm it before the first camera call. At the limit, on its own thread, it
// prints "JOB: no answer within N s from HOST", removes the files it was
// told of (a job's temporary output) and ends the process with exit code 1:
// the calls under way cannot be cut short from outside. Disarm (or
// destruction) before the limit ends the watch.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jobs {

class Deadline {
 public:
  // `said`: the limit the message names (the one the user gave), when the
  // watch allows a moment more for the job's own time limit to speak first.
  Deadline(const char* job, std::string host, std::chrono::seconds limit, std::chrono::seconds said = {});
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // A file to remove if the limit ends the job (it must not outlive it).
  void RemoveOnExpiry(const std::string& path);
  void Disarm();

 private:
  void Watch();

  const char* job_;
  const std::string host_;
  const std::chrono::seconds limit_, said_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool disarmed_ = false;
  std::vector<std::string> files_;
  std::thread thread_;
};

}  // namespace jobs
