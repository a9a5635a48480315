/*
 * Answers one HTTP request per connection on behalf of a simulated camera. The server hands a
 * connection to Serve, which reads and records the request, then lets faults, canned answers and
 * the credential check each end it before the path and method choose an answer. Settings are read
 * from and written to the shared camera state, so a change made by one request shows in later
 * ones. A video request instead stays in a paced loop until a fault, a failed send or an
 * interrupted sleep ends it.
 */
#include "camsim/http_camera.h"

#include <sys/socket.h>

#include <cstdio>

#include "camsim/http_parse.h"
#include "camsim/video_stream.h"

namespace camsim {
namespace {
using std::chrono::milliseconds;

// The head limit is tested before each read of up to 4096 bytes, so the buffer can end somewhat
// above it. The body limit caps how much is waited for; a longer declared length is not refused at
// that point.
constexpr size_t kMaxHead = 16384;
constexpr size_t kMaxBody = 65536;
constexpr milliseconds kReadWait{10000};

const char kUnauthorized[] = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"camera\"\r\n\r\n";
const char kNoContent[] = "HTTP/1.0 204 No Content\r\n\r\n";
const char kBadRequest[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
const char kNotFound[] = "HTTP/1.0 404 Not Found\r\n\r\n";

// The body is a view with its own size, so binary blocks containing zero bytes go out whole and
// the announced length matches.
std::string Ok(std::string_view type, std::string_view body) {
  std::string r = "HTTP/1.0 200 OK\r\nContent-Type: ";
  r += type;
  r += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  r += body;
  return r;
}

std::string Garbage() {
  std::string g(64, '\0');
  // The fixed seed makes the noise the same on each call, which keeps tests repeatable. Unsigned
  // arithmetic wraps, and the top byte of each step is used.
  uint32_t x = 0x9E3779B9u;
  for (char& c : g) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return g;
}

const char kHome[] =
    "<html><head><title>Camera</title></head><body><p>Network camera</p>"
    "<p><a href=\"/VIDEO.CGI\">live picture</a></p></body></html>\r\n";

// "Y-M-D" and "h:m:s" into a clock value; false when a part is missing or
// out of range.
bool ParseDateTime(const std::string& date, const std::string& time, DateTime& out) {
  int y, mo, d, h, mi, s;
  char tail;
  // The extra %c detects trailing text: "2024-1-2" converts 3 items and passes, "2024-1-2x"
  // converts 4 and "2024-1" only 2, so both fail.
  if (std::sscanf(date.c_str(), "%d-%d-%d%c", &y, &mo, &d, &tail) != 3) return false;
  if (std::sscanf(time.c_str(), "%d:%d:%d%c", &h, &mi, &s, &tail) != 3) return false;
  if (y < 1970 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
      s < 0 || s > 59)
    return false;
  out = DateTime{y, mo, d, h, mi, s, 0};
  return true;
}

}  // namespace

HttpCamera::HttpCamera(std::shared_ptr<CameraState> state, HttpOptions options,
                       std::shared_ptr<const FrameSource> frames)
    : state_(std::move(state)),
      options_(std::move(options)),
      frames_(std::move(frames)),
      server_(state_, options_.max_connections) {
  // Faults are set before Start so that the first connection already sees them.
  server_.SetFaults(options_.faults);
  server_.Start(options_.bind_address, options_.port, [this](Connection& c) {
    Serve(c);
    // Runs after Serve has sent its answer and before Finish, so the peer is the one to close
    // first.
    if (c.faults().keep_open) c.WaitForClose();
    c.Finish();
  });
}

// Connections use this object's members through the captured this, so the server is stopped before
// they are destroyed.
HttpCamera::~HttpCamera() { server_.Stop(); }

// The key may be a full target with its query or a bare path. Setting a key again replaces its
// answer.
void HttpCamera::SetCannedAnswer(const std::string& key, std::string raw) {
  std::lock_guard lock(canned_mu_);
  canned_[key] = std::move(raw);
}

void HttpCamera::ClearCannedAnswers() {
  std::lock_guard lock(canned_mu_);
  canned_.clear();
}

// Builds the pictures on first need. The lock is held while encoding, so viewers arriving together
// share one set instead of each making their own. If building throws, frames_ stays null and the
// next call tries again.
std::shared_ptr<const FrameSource> HttpCamera::Frames() {
  std::lock_guard lock(frames_mu_);
  if (!frames_) frames_ = std::make_shared<FrameSource>(options_.video);
  return frames_;
}

void HttpCamera::Serve(Connection& c) {
  // Head: up to the blank line, in as many pieces as the client sends.
  std::string raw;
  size_t head_end;
  // The search covers the whole buffer each time, so a blank line split between two reads is still
  // found.
  while ((head_end = raw.find("\r\n\r\n")) == std::string::npos) {
    if (raw.size() > kMaxHead) break;
    std::string part = c.Read(4096, kReadWait);
    if (part.empty()) break;
    raw += part;
  }
  if (head_end == std::string::npos) {
    // An incomplete head is recorded with empty method and target; a connection that sent nothing
    // leaves no record. Only an oversized head gets a 400, while a client that stops early gets no
    // answer.
    if (!raw.empty()) log_.Add(Recorded{"http", c.id(), 0, std::chrono::system_clock::now(), raw, "", ""});
    if (raw.size() > kMaxHead) c.Send(kBadRequest);
    return;
  }
  auto head = ParseRequestHead(std::string_view(raw).substr(0, head_end));
  size_t body_start = head_end + 4;
  if (head && head->content_length) {
    // Body bytes that arrived with the head count towards the total: with Content-Length 100 and
    // 30 bytes already here, 70 more are requested.
    const size_t want = std::min(*head->content_length, kMaxBody);
    while (raw.size() - body_start < want) {
      std::string part = c.Read(std::min<size_t>(65536, want - (raw.size() - body_start)), kReadWait);
      if (part.empty()) break;
      raw += part;
    }
  }
  // Recording comes before the faults and checks below, so requests that are refused or answered
  // with noise are logged too.
  log_.Add(Recorded{"http", c.id(), 0, std::chrono::system_clock::now(), raw, head ? head->method : "",
                    head ? head->target : ""});
  const std::string body = raw.substr(body_start);

  const Faults& f = c.faults();
  if (f.garbage) {
    c.Send(Garbage());
    return;
  }
  if (f.no_header_end) {
    c.Send("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n");
    return;
  }
  if (!head) {
    c.Send(kBadRequest);
    return;
  }
  {
    std::unique_lock lock(canned_mu_);
    // The exact target wins over the bare path, so one query can be canned separately. The answer
    // is copied and the lock released before sending, so a slow client cannot block other
    // requests. Canned answers come before the credential check and need no login.
    auto it = canned_.find(head->target);
    if (it == canned_.end()) it = canned_.find(head->path);
    if (it != canned_.end()) {
      const std::string raw_answer = it->second;
      lock.unlock();
      c.Send(raw_answer);
      return;
    }
  }
  if (head->path != "/HOME.htm" && state_->RequiresAuth()) {
    std::string auth = head->Header("authorization");
    // rfind with position 0 is a prefix test; what follows the six characters of "Basic " goes to
    // the check still encoded.
    bool ok = auth.rfind("Basic ", 0) == 0 && state_->CheckBasic(auth.substr(6));
    if (!ok) {
      c.Send(kUnauthorized);
      return;
    }
  }

  const std::string& path = head->path;
  const bool get = head->method == "GET";
  const bool post = head->method == "POST";
  // Tells the /IOCONTROL.CGI operations apart; it is empty when the query lacks the key.
  const std::string command = ParseForm(head->query)["CGIQUaere"];

  if (path == "/HOME.htm" && get) {
    c.Send(Ok("text/html", kHome));
  } else if (path == "/DevInfo.CGI" && get) {
    auto rec = state_->DeviceRecord();
    c.Send(Ok("application/octet-stream",
              std::string_view(reinterpret_cast<const char*>(rec.data()), rec.size())));
  } else if (path == "/VIDEO.CGI" && get) {
    if (f.video_unauthorized) {
      c.Send(kUnauthorized);
      return;
    }
    ServeVideo(c);
  } else if (path == "/IOCONTROL.CGI" && get && head->query.empty()) {
    const IoState io = state_->Io();
    const DateTime t = state_->Now();
    char line[256];
    if (options_.omit_image_email)
      std::snprintf(line, sizeof line,
                    "Trigger1=%d&Trigger2=%d&ImageUpload=%d&CurrentTime=%d-%d-%d %d:%d:%d\r\n", io.out1,
                    io.out2, io.upload, t.year, t.month, t.date, t.hour, t.minute, t.second);
    else
      std::snprintf(line, sizeof line,
                    "Trigger1=%d&Trigger2=%d&ImageUpload=%d&ImageEmail=%d&CurrentTime=%d-%d-%d %d:%d:%d\r\n",
                    io.out1, io.out2, io.upload, io.email, t.year, t.month, t.date, t.hour, t.minute,
                    t.second);
    c.Send(Ok("text/plain", line));
  } else if (path == "/IOCONTROL.CGI" && get && command == "Datetime") {
    const DateTime t = state_->Now();
    char line[96];
    std::snprintf(line, sizeof line, "Date_manual=%04d-%02d-%02d&Time_manual=%02d:%02d:%02d\r\n", t.year,
                  t.month, t.date, t.hour, t.minute, t.second);
    c.Send(Ok("text/plain", line));
  } else if (path == "/IOCONTROL.CGI" && post && head->query.empty()) {
    auto form = ParseForm(body);
    // Starting from the current values keeps the fields that the form leaves out. A value that
    // does not parse is skipped: "Trigger1=1&Trigger2=x" changes the first only and gets 204. With
    // no usable field the answer is 400 and nothing is stored.
    IoState io = state_->Io();
    int known = 0;
    auto take = [&](const char* key, int& field) {
      auto it = form.find(key);
      if (it == form.end()) return;
      if (auto v = ParseInt(it->second)) field = *v, ++known;
    };
    take("Trigger1", io.out1);
    take("Trigger2", io.out2);
    take("ImageUpload", io.upload);
    take("ImageEmail", io.email);
    if (!known) {
      c.Send(kBadRequest);
      return;
    }
    state_->SetIo(io);
    c.Send(kNoContent);
  } else if (path == "/IOCONTROL.CGI" && post && command == "Reset") {
    // The answer is sent before the state is reset, so it does not wait for the reset; Factory
    // below keeps the same order.
    c.Send(kNoContent);
    state_->Reset();
  } else if (path == "/IOCONTROL.CGI" && post && command == "Factory") {
    c.Send(kNoContent);
    state_->FactoryReset();
  } else if (path == "/IOCONTROL.CGI" && post && command == "Image") {
    auto form = ParseForm(body);
    ImageSettings im = state_->Image();
    int known = 0;
    auto take = [&](const char* key, int16_t& field) {
      auto it = form.find(key);
      if (it == form.end()) return;
      if (auto v = ParseInt(it->second)) field = static_cast<int16_t>(*v), ++known;
    };
    take("Video_Mode", im.resolution);
    take("Compress", im.compression);
    take("Frame_Rate", im.frame_rate);
    take("Bright_cntl", im.brightness);
    take("Contrast_cntl", im.contrast);
    take("Hue_cntl", im.hue);
    take("Light_Freq", im.light_freq);
    if (!known) {
      c.Send(kBadRequest);
      return;
    }
    state_->SetImage(im);
    c.Send(kNoContent);
  } else if (path == "/IOCONTROL.CGI" && post && command == "Datetime") {
    auto form = ParseForm(body);
    DateTime t;
    // A missing field reads as empty text, which fails to parse and leads to 400 before the clock
    // is touched.
    if (!ParseDateTime(form["Date_manual"], form["Time_manual"], t)) {
      c.Send(kBadRequest);
      return;
    }
    state_->SetClock(t);
    c.Send(kNoContent);
  } else if (path == "/CONFIG.CGI" && get) {
    auto block = options_.old_block ? state_->OldConfigBlock() : state_->ConfigBlock();
    c.Send(Ok("application/octet-stream",
              std::string_view(reinterpret_cast<const char*>(block.data()), block.size())));
  } else if (path == "/CONFIG.CGI" && post) {
    const auto* p = reinterpret_cast<const uint8_t*>(body.data());
    bool ok;
    if (options_.old_block) {
      // The viewer sends the older block followed by zero bytes to 8192.
      ok = (head->content_length == oldblock::kSize || head->content_length == block::kSize) &&
           body.size() == *head->content_length && state_->ApplyOldConfigBlock(std::span(p, oldblock::kSize));
    } else {
      ok = head->content_length == block::kSize && body.size() == block::kSize &&
           state_->ApplyConfigBlock(std::span(p, body.size()));
    }
    c.Send(ok ? kNoContent : kBadRequest);
  } else {
    c.Send(kNotFound);
  }
}

void HttpCamera::ServeVideo(Connection& c) {
  std::shared_ptr<const FrameSource> frames;
  try {
    // The pictures may be built here for the first time and throw; no header has been sent yet, so
    // a 500 is still possible.
    frames = Frames();
  } catch (const std::exception&) {
    c.Send("HTTP/1.0 500 Internal Server Error\r\n\r\n");
    return;
  }
  const Faults& f = c.faults();
  PartShape shape;
  shape.with_length = !f.no_part_length;
  shape.pad_to = f.oversized_part;
  if (f.wrong_boundary) shape.delimiter_text = WrongBoundary(options_.boundary);
  if (!c.Send(VideoResponseHead(options_.boundary, shape.delimiter_text))) return;
  // Whole milliseconds: 30 fps gives 33. The frame source keeps fps at 1 or more, so this never
  // divides by zero.
  const auto period = milliseconds(1000 / frames->fps());
  auto next = std::chrono::steady_clock::now();
  for (uint64_t n = 0;; ++n) {
    // n equals the parts already sent, so 0 stalls right after the response head. Stalling is
    // tested before dropping and wins when both limits are reached together.
    if (f.stall_after_frames >= 0 && n >= static_cast<uint64_t>(f.stall_after_frames)) {
      c.WaitForClose();
      return;
    }
    std::string part = VideoPart(PictureToSend(*frames, n, f.damaged_every), options_.boundary, state_->Now(),
                                 state_->Io(), shape);
    // With a value of 2, parts 0 and 1 go out whole and the third is cut in half.
    if (f.drop_after_frames >= 0 && n >= static_cast<uint64_t>(f.drop_after_frames)) {
      c.Send(std::string_view(part).substr(0, part.size() / 2));
      return;
    }
    if (!c.Send(part)) return;
    frames_sent_.fetch_add(1);
    // The deadline moves by a fixed period, so time spent sending is taken off the wait: at 10
    // fps, a 30 ms send leaves about 70 ms. A stream that is slightly late skips the wait and
    // catches up; one more than a second behind starts a new schedule.
    next += period;
    auto wait = std::chrono::duration_cast<milliseconds>(next - std::chrono::steady_clock::now());
    if (wait.count() > 0 && !c.Sleep(wait)) return;
    if (wait.count() < -1000) next = std::chrono::steady_clock::now();  // a slow reader: do not burst
  }
}

}  // namespace camsim
