// [camera.record] and [camera.mail] of one [[camera]]: its recording policy
// and its mail on motion; and how long its motion lasts (motion_off_seconds).
#include "serve/config/sections.h"

namespace serve {
namespace {

// A missing mode means off. There is no return after Fail, so this relies on Fail not coming back.
record::RecordMode ReadMode(TableReader& t) {
  auto m = t.String("mode");
  if (!m || *m == "off") return record::RecordMode::kOff;
  if (*m == "continuous") return record::RecordMode::kContinuous;
  if (*m == "motion") return record::RecordMode::kMotion;
  t.Fail("mode", "must be \"off\", \"continuous\" or \"motion\"");
}

// Without a [camera.record] table the defaults in r stand and none of the checks below run.
// motion_detection is the camera's own motion setting.
void ReadRecord(TableReader& camera, RecordConfig& r, bool motion_detection) {
  const toml::table* table = SubTable(camera, "record");
  if (!table) return;
  TableReader t(*table, camera.KeyPath("record"), camera.context());
  r.mode = ReadMode(t);
  if (auto f = t.String("format")) {
    // An unknown name gives no format, and Fail must leave the function before the dereference
    // below.
    auto format = record::ParseSegmentFormat(*f);
    if (!format) t.Fail("format", "must be \"mp4-h264\", \"avi-mjpeg\" or \"avi-mp43\"");
    r.format = *format;
  }
  // From one second up to 86400, which is a whole day.
  t.Set("segment_seconds", r.segment_seconds, 1, 86400);
  t.Set("pre_seconds", r.pre_seconds, 0, 60);
  t.Set("post_seconds", r.post_seconds, 0, 3600);
  t.Set("kbytes_per_second", r.kbytes_per_second, 0, 100000);
  if (auto p = t.String("h264_preset")) {
    static const char* kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                     "medium",    "slow",      "slower",   "veryslow"};
    bool known = false;
    // The name must match a listed preset exactly, including case.
    for (const char* k : kPresets) known = known || *p == k;
    if (!known)
      t.Fail("h264_preset", "must be one of ultrafast, superfast, veryfast, faster, fast, medium, slow");
    r.h264_preset = *p;
  }
  t.Set("h264_crf", r.h264_crf, 0, 51);
  t.Set("stamp", r.stamp);
  // Compares two settings, so it has to come after both format and stamp are read. It also catches
  // a stamp set while the format was left at its default, should that be AVI MJPEG.
  if (r.stamp && r.format == record::SegmentFormat::kAviMjpeg)
    t.Fail(
        "stamp",
        "\"avi-mjpeg\" keeps the camera's pictures as they came; a stamp needs \"mp4-h264\" or \"avi-mp43\"");
  // Recording on motion would have nothing to start it if the camera's detection were off, so the
  // pair is refused at load time.
  if (r.mode == record::RecordMode::kMotion && !motion_detection)
    t.Fail("mode", "\"motion\" needs the camera's motion detection: set motion = true in its [[camera]]");
  t.Finish();
}

// Follows the same pattern as ReadRecord: no table leaves m as it is, and settings that depend on
// each other are checked once all are read.
void ReadMail(TableReader& camera, CameraMailConfig& m, bool motion_detection) {
  const toml::table* table = SubTable(camera, "mail");
  if (!table) return;
  TableReader t(*table, camera.KeyPath("mail"), camera.context());
  t.Set("on_motion", m.on_motion);
  // Takes a single string or a list; both go through add, so the same rules hold for each
  // recipient.
  if (const toml::node* to = t.Node("to")) {
    const toml::array* list = to->as_array();
    if (!list && !to->is_string()) t.Fail("to", "must be an address or a list of addresses");
    // The string test comes first because as_string() gives null for other types. Line breaks,
    // commas and angle brackets are refused, so one entry cannot hold two recipients or a display
    // name such as "Ann <...>".
    auto add = [&](const toml::node& n) {
      if (!n.is_string() || n.as_string()->get().empty() ||
          n.as_string()->get().find_first_of("\r\n,<>") != std::string::npos)
        t.Fail("to", "each recipient must be one plain address");
      m.to.push_back(n.as_string()->get());
    };
    if (list)
      for (const toml::node& n : *list) add(n);
    else
      add(*to);
  }
  // From no pause at all up to 604800 seconds, a week.
  t.Set("min_interval_seconds", m.min_interval_seconds, 0, 86400 * 7);
  // An empty list is accepted as long as on_motion is off, so recipients can be left out until
  // mail is wanted.
  if (m.on_motion && m.to.empty()) t.Fail("to", "on_motion needs at least one recipient");
  if (m.on_motion && !motion_detection)
    t.Fail("on_motion", "needs the camera's motion detection: set motion = true in its [[camera]]");
  t.Finish();
}

}  // namespace

// c.motion must already be read, because both sections check themselves against it.
void ParseCameraRecording(TableReader& camera, CameraConfig& c) {
  camera.Set("motion_off_seconds", c.motion_off_seconds, 1, 3600);
  ReadRecord(camera, c.record, c.motion);
  ReadMail(camera, c.mail, c.motion);
}

}  // namespace serve
