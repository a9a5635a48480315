// Where a segment lives and how it is named: {storage}/{camera}/{YYYY-MM-DD}/
// {HH-MM-SS}.{avi|mp4}, in the local time of its first picture; a second
// segment begun in the same second gets "-1", "-2", ... after the time. While
// it is written it has the temporary name {HH-MM-SS}.{ext}.part beside it, and
// is renamed when closed, so a name without ".part" is always a whole file.
//
// A segment's id for the web API is "{camera}.{YYYY-MM-DD}.{HH-MM-SS}.{ext}":
// one path component, readable, and parsed back strictly, so an id from a
// request can only ever name a file inside the storage directory.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "serve/record/picture.h"

namespace record {

// Camera ids that may name a folder: 1..64 of [A-Za-z0-9_-].
bool IsValidCameraId(std::string_view id);

struct SegmentName {
  std::string camera;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int serial = 0;   // 0: none, else the "-N" suffix
  std::string ext;  // "avi" or "mp4"

  // Named after the local time of `start`.
  static SegmentName At(std::string_view camera, WallTime start, std::string_view ext);
  std::string Day() const;           // "YYYY-MM-DD"
  std::string FileName() const;      // "HH-MM-SS[-N].ext"
  std::string RelativePath() const;  // "camera/YYYY-MM-DD/HH-MM-SS[-N].ext"
  std::string Id() const;            // "camera.YYYY-MM-DD.HH-MM-SS[-N].ext"
  // The local time the name stands for.
  WallTime Start() const;

  static std::optional<SegmentName> FromId(std::string_view id);
  // From the parts of a path below the storage directory.
  static std::optional<SegmentName> FromParts(std::string_view camera, std::string_view day,
                                              std::string_view file);
};

constexpr std::string_view kPartSuffix = ".part";

}  // namespace record
