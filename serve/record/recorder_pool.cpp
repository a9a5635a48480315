/*
 * Spreads recorders over worker threads, each with its own list, flags and condition variable. A
 * worker sleeps until its period ends or it is woken, copies its list and runs the turns without
 * holding `mu`, so adding and waking need not wait for disk work. Removal relies on a second
 * mutex, `turn_mu`, to wait out a turn that still uses an old copy.
 */
#include "serve/record/recorder_pool.h"

#include <pthread.h>

#include <algorithm>

#include "serve/record/camera_recorder.h"

namespace record {

RecorderPool::RecorderPool(size_t threads) {
  if (threads == 0) threads = std::max<size_t>(1, std::thread::hardware_concurrency() / 2);
  for (size_t i = 0; i < threads; ++i) {
    workers_.push_back(std::make_unique<Worker>());
    // The thread gets the Worker's own address, which stays valid when workers_ grows and moves
    // its unique_ptrs.
    Worker* w = workers_.back().get();
    w->thread = std::thread([this, w] { Run(*w); });
  }
}

RecorderPool::~RecorderPool() {
  for (auto& w : workers_) {
    {
      std::lock_guard<std::mutex> lock(w->mu);
      w->stop = true;
    }
    w->cv.notify_one();
    w->thread.join();
  }
}

void RecorderPool::Add(CameraRecorder* recorder) {
  Worker* least = workers_.front().get();
  size_t fewest = SIZE_MAX;
  for (auto& w : workers_) {
    std::lock_guard<std::mutex> lock(w->mu);
    if (w->recorders.size() < fewest) fewest = w->recorders.size(), least = w.get();
  }
  std::lock_guard<std::mutex> lock(least->mu);
  least->recorders.push_back(recorder);
}

RecorderPool::Worker* RecorderPool::Find(CameraRecorder* recorder) {
  for (auto& w : workers_) {
    std::lock_guard<std::mutex> lock(w->mu);
    if (std::find(w->recorders.begin(), w->recorders.end(), recorder) != w->recorders.end()) return w.get();
  }
  return nullptr;
}

void RecorderPool::Remove(CameraRecorder* recorder) {
  Worker* w = Find(recorder);
  if (!w) return;
  {
    std::lock_guard<std::mutex> lock(w->mu);
    std::erase(w->recorders, recorder);
  }
  // Turns already under way may still hold it: wait for them to end.
  std::lock_guard<std::mutex> turn(w->turn_mu);
}

void RecorderPool::Wake(CameraRecorder* recorder) {
  if (Worker* w = Find(recorder)) {
    {
      std::lock_guard<std::mutex> lock(w->mu);
      // Set under `mu`, the flag outlasts a notify that comes while turns run: the next wait_for
      // sees it and returns at once.
      w->woken = true;
    }
    w->cv.notify_one();
  }
}

void RecorderPool::Run(Worker& w) {
  pthread_setname_np(pthread_self(), "tavik-record");
  std::unique_lock<std::mutex> lock(w.mu);
  while (!w.stop) {
    w.cv.wait_for(lock, kTurn, [&] { return w.stop || w.woken; });
    if (w.stop) break;
    w.woken = false;
    // Taken before `mu` is released: once Remove has erased a recorder, any copy still naming it
    // is already covered by turn_mu.
    std::unique_lock<std::mutex> turn(w.turn_mu);
    std::vector<CameraRecorder*> recorders = w.recorders;
    lock.unlock();
    for (CameraRecorder* r : recorders) r->Turn();
    turn.unlock();
    lock.lock();
  }
}

}  // namespace record
