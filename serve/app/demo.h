// `tavik serve --demo`: two simulated cameras in the process — one reached
// over HTTP, one in TCP mode — and a configuration that holds them, with a
// web login made for this run.
#pragma once
#include <memory>
#include <string>

#include "serve/config/config.h"

namespace serve {

class DemoCameras {
 public:
  DemoCameras();  // the cameras listen on 127.0.0.1, ephemeral ports
  ~DemoCameras();
  // The configuration: both cameras, one web user "demo" with `password`.
  Config MakeConfig(const std::string& listen) const;
  const std::string& password() const { return password_; }

 private:
  struct Cameras;
  std::unique_ptr<Cameras> cams_;
  std::string password_;
  std::string camera_password_;
};

}  // namespace serve
