// What the config and users jobs share: reading the camera's configuration
// block through the members and writing it back.
#pragma once
#include <cstdio>

#include "control/gif89a3.h"
#include "job_args.h"

namespace jobs {

// Opens the camera (credentials, then RemoteHost) and reads the
// configuration block. False with a message on failure.
inline bool OpenAndRead(CGif89a3& c, const cli::CameraOptions& o, const char* job) {
  if (!cli::OpenCamera(c, o, job)) return false;
  LONG r = 0, err = 0;
  c.GetConfig(&r);
  c.get_ErrCode(&err);
  if (r != -1) {
    std::fprintf(stderr, "%s: reading the configuration failed (ErrCode %d)\n", job, int(err));
    return false;
  }
  return true;
}
// Writes the image back; false with a message on failure.
inline bool WriteBack(CGif89a3& c, const char* job) {
  LONG r = 0, err = 0;
  c.SetConfig(1, 0, &r);  // mode 1: the camera applies the new block
  c.get_ErrCode(&err);
  if (r != -1) {
    std::fprintf(stderr, "%s: writing the configuration failed (result %d, ErrCode %d)\n", job, int(r),
                 int(err));
    return false;
  }
  return true;
}

}  // namespace jobs
