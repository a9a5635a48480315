// The recording service's and the events' parts of the configuration:
// [server.storage], [camera.record], [camera.mail], [mail], [mqtt] and
// [[hook]] (their parsers: storage_section.cpp, camera_record_section.cpp,
// mail_section.cpp, mqtt_section.cpp, hook_section.cpp).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/smtp_client.h"
#include "serve/hooks/hook_settings.h"
#include "serve/mqtt/mqtt_settings.h"
#include "serve/record/recording_policy.h"
#include "serve/record/segment_format.h"

namespace serve {

struct StorageConfig {
  std::filesystem::path dir;  // empty: "recordings" in the data directory
  uint64_t max_bytes = 0;     // 0: no limit
  int max_age_days = 0;
  uint64_t min_free_mb = 0;  // of the file system holding `dir`; megabytes of 1048576 bytes
};

struct RecordConfig {
  record::RecordMode mode = record::RecordMode::kOff;
  record::SegmentFormat format = record::SegmentFormat::kMp4H264;
  int segment_seconds = 60;
  int pre_seconds = 5;
  int post_seconds = 10;
  int kbytes_per_second = 0;  // avi-mp43: the control's data-rate choice
  std::string h264_preset = "veryfast";
  int h264_crf = 23;
  bool stamp = false;  // mp4-h264, avi-mp43: the date stamp drawn with each picture's arrival time
};

// How long a camera's motion lasts after the last picture that showed it
// (the motion events' end, MQTT's "OFF"): motion_off_seconds of [[camera]].
inline constexpr int kDefaultMotionOffSeconds = 10;

struct CameraMailConfig {
  bool on_motion = false;
  std::vector<std::string> to;
  int min_interval_seconds = 300;
};

struct MailConfig {
  std::string server;  // "HOST[:PORT]"; empty: no mail
  mail::Security security = mail::Security::kStartTls;
  std::string ca_file;
  std::string user;
  std::string password;  // a secret: never logged, never shown
  std::string from;
};

}  // namespace serve
