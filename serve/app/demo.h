// `tavik serve --demo`: two simulated cameras in the process — one reached
// over HTTP, one in TCP mode — and a configuration that holds them, with a
// web login made for this run. The front door records its motion (MP4, on a
// small budget) into a data folder of this run, removed with the cameras.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "serve/config/config.h"

namespace serve {

class DemoCameras {
 public:
  DemoCameras();   // the cameras listen on 127.0.0.1, ephemeral ports
  ~DemoCameras();  // removes the data folder: destroy after the host stopped
  // The configuration: both cameras, one web user "demo" with `password`.
  Config MakeConfig(const std::string& listen) const;
  const std::string& password() const { return password_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }

 private:
  struct Cameras;
  std::unique_ptr<Cameras> cams_;
  std::string password_;
  std::string camera_password_;
  std::filesystem::path data_dir_;
};

}  // namespace serve
