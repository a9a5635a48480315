// tavik::Camera: one camera session, with no window, no BSTR and no HRESULT.
//
//   tavik::Camera cam;
//   if (auto s = cam.Open({.host = "127.0.0.1:8481", .password = "admin"}); !s.ok())
//     return std::puts(s.message().c_str()), 1;
//   auto jpeg = cam.Snapshot();           // plays, takes the next picture, stops
//
// THREADS
//  - A Camera may be called from any thread. Calls on one Camera are
//    serialized: a call waits until the one before it has returned. Camera
//    operations block the calling thread for as long as the camera takes
//    (connect and answer time-outs of seconds; Open probes the camera).
//  - The observers marked "does not wait" (mode, port, playing, state,
//    counters, frame_rate, view, recording) read a snapshot and return at
//    once, even while another call runs.
//  - OnPicture and OnDisplayed run on the stream thread, once per picture, in
//    order; the stream reads nothing more until they return, so keep them
//    short (copy, hand off, return). OnEvent runs on the Camera's event
//    thread, in order; a slow handler delays the events after it.
//  - A callback must not call its own Camera, except the observers that do
//    not wait: a call would wait for the stream or the event thread, which
//    waits for the callback. Other Cameras may be called.
//  - Setting a callback takes effect from the next picture or event; it
//    waits while that callback runs. What a callback uses must outlive the
//    Camera (or set an empty callback first). Destruction stops the video,
//    closes a recording, and joins every thread; never destroy a Camera from
//    its own callback.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavik/config_value.h"
#include "tavik/device_info.h"
#include "tavik/event.h"
#include "tavik/family4xx.h"
#include "tavik/picture.h"
#include "tavik/status.h"

namespace tavik {
namespace internal {
struct CameraAccess;  // the in-tree hosts' way to the control (not installed)
}

// Where the camera is and who logs in.
struct Target {
  std::string host;            // "HOST", "HOST:PORT" or "http://HOST[:PORT]"; at most 71 characters
  std::string user = "admin";  // the camera sees its first 12 characters
  std::string password;        // the camera sees its first 8 characters
  // The camera kind when it is known: nothing is probed, and PORT (default
  // 8481) is used as given.
  std::optional<Mode> mode;
};

enum class DateStamp { kNone = 0, kBox = 1, kTransparent = 2 };

// How pictures are shown (and so what OnDisplayed, the displayed snapshot
// and the recording get).
struct ViewSettings {
  int rotate = 0;                           // degrees, any angle
  bool mirror = false;                      // left to right
  DateStamp date_stamp = DateStamp::kNone;  // this computer's local time
  bool motion_detection = false;            // kMotion events
  int motion_sensitivity = 5;
  int preview_width = 320, preview_height = 240;  // the control's window
  // Whether anything shows the control's window (an in-tree viewer that
  // presents it). false skips scaling each picture into it; every other
  // step (OnDisplayed, motion, stamp, recording, snapshots) stays the same.
  bool present = true;
};

struct RealTime {
  // The camera's clock; empty when it reads no valid date and time.
  std::optional<std::chrono::local_seconds> clock;
  std::string clock_text;  // the camera's time as text
  Io io;
};

struct SnapshotOptions {
  // false: the next picture as shown (rotated, mirrored, stamped), encoded
  // anew as JPEG at quality 100; true: the next picture's JPEG data as the
  // camera sent it.
  bool raw = false;
  // How long to wait for the picture. The wait ends at once when the cause
  // of failure is known (connection refused, login refused).
  std::chrono::milliseconds wait{10000};
};

struct RecordOptions {
  int kbps = 0;              // the compressor's data rate: 50, 100, 200, 400, 800, 1600 (others: its default)
  bool motion_only = false;  // still pictures are recorded one a second
  int min_free_mb = 200;     // recording stops below this free space (0: never)
  // How long StartRecording waits for the first picture to open the file.
  std::chrono::milliseconds wait{10000};
};

// What the recorder wrote into the file, counted as it wrote it.
struct RecordingInfo {
  static constexpr int kFramesPerSecond = 30;  // the file's time line

  bool active = false;          // a file is open
  std::filesystem::path file;   // the last file started
  uint64_t bytes_written = 0;   // compressed bytes of the frames in the file
  uint64_t frames_written = 0;  // frames holding a picture (what a player decodes)
  // The file's length in frames of its time line: the frames holding a
  // picture and the empty ones between them (a player holds the picture
  // before), so the file plays as long as the recording took.
  uint64_t time_line_frames = 0;
  uint64_t pictures = 0;  // pictures received since the recording started
  Status failure;         // why the last recording stopped, when it failed

  double seconds() const { return double(time_line_frames) / kFramesPerSecond; }
};

struct Counters {
  uint64_t pictures = 0;    // received, over the Camera's life
  uint64_t bytes = 0;       // JPEG bytes received
  uint64_t reconnects = 0;  // times the stream lost its connection (or got none) and began to retry
  uint64_t motion_events = 0;
};

struct User {
  std::string name;
  std::string password;
  int privilege = 0;
};
inline constexpr size_t kMaxUserName = 12;  // longer names are refused
inline constexpr size_t kMaxUserPassword = 8;
inline constexpr size_t kMaxUsers = 64;

// The camera's image settings (SetImageConfig); each a 16-bit number.
struct ImageConfig {
  int resolution = 0, compression = 0, frame_rate = 0;
  int brightness = 0, contrast = 0, hue = 0, light_frequency = 0;
};

class Camera {
 public:
  Camera();  // no I/O; ready for Open
  ~Camera();
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  // --- the camera --------------------------------------------------------
  // Sets the credentials, then the host, which probes the camera and settles
  // its kind. Fails with the cause when nothing answers there. A Camera may
  // be opened again (it stops playing first).
  Status Open(const Target& target);
  bool is_open() const;  // does not wait
  Mode mode() const;     // does not wait
  int port() const;      // the camera port in use; does not wait

  Result<DeviceInfo> Probe();  // the camera's device record
  Result<RealTime> ReadRealTime();
  Status SetOutput(int output /* 1 or 2 */, bool on);
  // The camera's clock, in its own local time (the day of the week that
  // TCP-mode cameras keep is set from the date).
  Result<std::chrono::local_seconds> ReadClock();
  Status SetClock(std::chrono::local_seconds time);

  // --- showing ------------------------------------------------------------
  void SetView(const ViewSettings& view);  // takes effect from the next picture
  ViewSettings view() const;               // does not wait

  // --- live video ---------------------------------------------------------
  // Starts the stream thread (no window needed). The stream reconnects by
  // itself until Stop; state() and kState events tell how it goes.
  Status Play();
  void Stop();
  bool playing() const;         // does not wait
  State state() const;          // does not wait
  Status last_failure() const;  // why the stream last lost its connection; does not wait
  Counters counters() const;    // does not wait
  double frame_rate() const;    // pictures a second over the last few seconds; does not wait

  void OnPicture(std::function<void(const Picture&)> callback);
  void OnDisplayed(std::function<void(const Frame&)> callback);
  void OnEvent(std::function<void(const Event&)> callback);

  // The next picture (starting the video for it when it is not playing, and
  // stopping it again afterwards).
  Result<std::vector<uint8_t>> Snapshot(const SnapshotOptions& options = {});

  // --- recording to an AVI file (MPEG-4 v3) -------------------------------
  // Starts the video when it is not playing; returns once the file is open,
  // or with the cause when it could not be. The path is at most 259 bytes.
  Status StartRecording(const std::filesystem::path& file, const RecordOptions& options = {});
  // Closes the file; what was written.
  Result<RecordingInfo> StopRecording();
  RecordingInfo recording() const;  // does not wait

  // --- configuration ------------------------------------------------------
  Status ReadConfig();  // fetches the camera's configuration block
  // A value of the block last read. ReadConfig first.
  Result<ConfigValue> GetConfigValue(std::string_view name);
  // Changes the block last read (not the camera): the value is checked
  // against the field first, and nothing changes when it does not fit.
  Status SetConfigValue(std::string_view name, const ConfigValue& value);
  Status WriteConfig();  // sends the block to the camera, which applies it

  // --- users (in the configuration block: ReadConfig, change, WriteConfig)
  Result<std::vector<User>> Users();
  Status AddUser(const User& user);
  Status DeleteUser(int index);

  // --- device commands ----------------------------------------------------
  Status Reset();
  Status FactoryReset();
  Status SetImageConfig(const ImageConfig& config);
  Result<bool> RequiresLogin();
  // Whether the camera accepts the user and password (they become the
  // Camera's credentials, whatever the answer).
  Result<bool> CheckPassword(const std::string& user, const std::string& password);

  // --- the 4XX series -----------------------------------------------------
  // A camera of the 4XX series, opened with Target::mode kHttp (the series
  // answers no probe) at its web port: the device information over the frame
  // protocol on `frame_port`, then its ports and location from its pages.
  Result<Family4xxInfo> ProbeFamily4xx(int frame_port = kDefaultFramePort);

  struct Impl;

 private:
  friend struct internal::CameraAccess;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavik
