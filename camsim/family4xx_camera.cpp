/*
 * Plays a camera with two services: one exchanges fixed 128-byte frames, the other serves a few
 * web pages and forms. A frame connection runs through ServeFrame(), which reads one request, lets
 * FrameAnswer() act on it and may spoil the answer. A web connection runs through ServeWeb(),
 * which reads one HTTP request and replies with a fault, a canned page or the result of
 * WebAnswer(). Both services work on the same settings_ under mu_.
 */
#include "camsim/family4xx_camera.h"

#include <cstring>

#include "camsim/bytes.h"
#include "camsim/http_parse.h"

namespace camsim {
namespace {
using std::chrono::milliseconds;

constexpr size_t kFrame = 128;
constexpr char kSignature[] = "Quillorand";
constexpr milliseconds kReadWait{10000};
constexpr size_t kMaxHead = 16384;
constexpr size_t kMaxBody = 65536;

// The camera's answer frame around `data` (at most 104 bytes fit).
std::string AnswerFrame(std::string_view data, uint32_t marker = 81) {
  std::string f(kFrame, '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(f.data());
  std::memcpy(p, kSignature, 10);
  PutLe32(p + 16, marker);
  // 128 - 24 = 104 bytes are left for data. Longer data is cut, and the length field holds the cut
  // size, so it never points past the frame.
  size_t n = std::min<size_t>(data.size(), 104);
  PutLe32(p + 20, static_cast<uint32_t>(n));
  std::memcpy(p + 24, data.data(), n);
  return f;
}

// One form value decoded the way a web server does: "+" is a blank, %XX a byte.
std::string UrlDecode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      // %41 gives 4 * 16 + 1 = 65, the letter A. A percent sign without two hex digits after it,
      // as in 50%, is copied as it stands.
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::map<std::string, std::string> DecodeForm(std::string_view body) {
  std::map<std::string, std::string> form;
  while (!body.empty()) {
    size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    size_t eq = pair.find('=');
    // Decoding after the split keeps %26 and %3D inside a value from being taken for separators. A
    // repeated key keeps its last value.
    std::string key = UrlDecode(pair.substr(0, eq));
    form[key] = eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return form;
}

std::string Redirect(std::string_view location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + std::string(location) +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

std::string Page(std::string_view html) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(html.size()) +
         "\r\n\r\n" + std::string(html);
}

std::string Input(std::string_view name, std::string_view value) {
  return "<tr><td><input type=\"text\" name=\"" + std::string(name) + "\" size=\"8\" value=\"" +
         std::string(value) + "\"></td></tr>\r\n";
}

}  // namespace

Family4xxCamera::Family4xxCamera(Family4xxOptions options)
    : settings_(std::move(options.settings)), frames_(nullptr, 16), web_(nullptr, 16) {
  web_.SetFaults(options.web_faults);
  frames_.Start(options.bind_address, options.frame_port, [this](Connection& c) { ServeFrame(c); });
  web_.Start(options.bind_address, options.web_port, [this](Connection& c) {
    ServeWeb(c);
    c.Finish();
  });
}

Family4xxCamera::~Family4xxCamera() {
  // The connection handlers use this object, so both servers are stopped before its members are
  // destroyed.
  frames_.Stop();
  web_.Stop();
}

Family4xxSettings Family4xxCamera::settings() const {
  std::lock_guard lock(mu_);
  return settings_;
}

void Family4xxCamera::SetSettings(const Family4xxSettings& s) {
  std::lock_guard lock(mu_);
  settings_ = s;
}

void Family4xxCamera::SetCannedPage(const std::string& path, std::string raw) {
  std::lock_guard lock(mu_);
  canned_[path] = std::move(raw);
}

// --- frames ---

std::string Family4xxCamera::FrameAnswer(const std::string& request) {
  // The request must be a full 128-byte frame, which ServeFrame() checks; the reads below reach up
  // to byte 127.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(request.data());
  const uint32_t command = GetLe32(p + 16);
  const std::string data_area(request.data() + 20, 108);
  // In the default case below, an all-zero data area asks for the stored value, and any non-zero
  // byte makes the request a write.
  const bool empty = data_area.find_first_not_of('\0') == std::string::npos;
  std::lock_guard lock(mu_);
  Family4xxSettings& s = settings_;
  switch (command) {
    case 83: {
      std::string info(96, '\0');
      uint8_t* d = reinterpret_cast<uint8_t*>(info.data());
      PutText(d, 16, s.device_name);
      std::memcpy(d + 32, s.mac.data(), 6);
      std::memcpy(d + 38, s.ip.data(), 4);
      d[80] = s.pan_tilt;
      d[81] = s.wireless;
      return AnswerFrame(info);
    }
    case 45: {
      std::string area = GetText(p + 20, 64 + 44);  // up to the first zero byte
      std::string sep("\x55\xAA");
      // The ID ends at the first separator: with a 5-byte ID, at is 5 and the password starts at
      // 7. Without a separator the check fails.
      size_t at = area.find(sep);
      bool match = at != std::string::npos && area.substr(0, at) == s.user_id &&
                   area.substr(at + 2) == s.user_password;
      return AnswerFrame(std::string(1, match ? '\1' : '\0'));
    }
    case 46:
      s.user_id = GetText(p + 20, 64);
      s.user_password = GetText(p + 84, 44);
      return AnswerFrame("");
    case 16: {
      uint32_t length = GetLe32(p + 20);
      // Command 16 carries its own length and is stored as raw bytes, zeros included. The length
      // comes from the sender, so it is capped: 40 still copies only 16 bytes.
      s.values[16] = std::string(request.data() + 24, std::min<uint32_t>(length, 16));
      return AnswerFrame("");
    }
    default:
      if (empty) {
        // find() lets a request for an unset value be answered with length 0 without creating an
        // entry.
        auto it = s.values.find(command);
        return AnswerFrame(it == s.values.end() ? std::string() : it->second);
      }
      s.values[command] = GetText(p + 20, 108);
      return AnswerFrame("");
  }
}

void Family4xxCamera::ServeFrame(Connection& c) {
  std::string request = c.ReadExact(kFrame, kReadWait);
  if (request.empty()) return;
  // Logged before the checks, so short or wrongly signed requests can be seen by tests although
  // they get no answer.
  frame_log_.Add({"frame", c.id(), 0, std::chrono::system_clock::now(), request, "", ""});
  if (request.size() < kFrame || request.compare(0, 10, kSignature) != 0) return;
  // The request takes effect here, before any fault, so even kNoAnswer leaves changed settings
  // behind.
  std::string answer = FrameAnswer(request);
  switch (frame_fault_.load()) {
    case FrameFault::kNone:
      break;
    case FrameFault::kWrongSignature:
      answer[9] = 't';
      break;
    case FrameFault::kWrongMarker:
      answer[16] = 80;
      break;
    case FrameFault::kShortFrame:
      answer.resize(12);
      break;
    case FrameFault::kNoAnswer:
      return;
    case FrameFault::kOversizeLength:
      // Claims 200 data bytes in a frame that has room for 104; the upper bytes of the length are
      // already 0.
      answer[20] = static_cast<char>(200);
      break;
    case FrameFault::kSplit:
      // Pieces of 5, 30 and 93 bytes: the first break falls inside the 10-byte signature, the
      // second inside the data area, so a reader must collect the full 128 bytes.
      c.Send(answer.substr(0, 5));
      c.Sleep(milliseconds(50));
      c.Send(answer.substr(5, 30));
      c.Sleep(milliseconds(50));
      c.Send(answer.substr(35));
      return;
  }
  c.Send(answer);
}

// --- web pages ---

std::string Family4xxCamera::WebAnswer(const std::string& method, const std::string& path,
                                       const std::string& body) {
  std::lock_guard lock(mu_);
  Family4xxSettings& s = settings_;
  if (method == "POST" && path == "/goform/formLogin") {
    auto form = DecodeForm(body);
    // The size test refuses a login with extra fields; since keys are unique in the map, 2 means
    // exactly these two.
    bool ok = form.count("f_LOGIN") && form["f_LOGIN"] == s.web_user && form.count("f_CookieValue") &&
              form["f_CookieValue"] == s.web_password && form.size() == 2;
    return Redirect(ok ? "/web/index.asp" : "/web/error.asp");
  }
  if (method == "POST" && path == "/goform/Play_Audio_On") {
    auto form = DecodeForm(body);
    bool ok = form.count("f_CookieValue") && form["f_CookieValue"] == s.web_password && form.size() == 1;
    if (ok) s.audio_on = true;
    return Redirect(ok ? "/web/video.asp" : "/web/error.asp");
  }
  if (method == "GET" && path == "/web/login.asp")
    return Page(
        "<html><head><title>Login</title></head><body><form method=\"post\" "
        "action=\"/goform/formLogin\">\r\n" +
        Input("f_LOGIN", "") +
        "<input type=\"hidden\" name=\"f_CookieValue\" value=\"\">\r\n</form></body></html>\r\n");
  if (method == "GET" && path == "/web/maintenance/set_port.asp")
    return Page("<html><body><form method=\"post\" action=\"/goform/formSetPort\"><table>\r\n" +
                Input("f_AV_Control", std::to_string(s.av_control_port)) +
                Input("f_AV_Stream", std::to_string(s.av_stream_port)) +
                Input("f_IP_VIEWER", std::to_string(s.ip_viewer_port)) + "</table></form></body></html>\r\n");
  if (method == "GET" && path == "/web/advanced/adv_video_image.asp")
    return Page("<html><body><form method=\"post\" action=\"/goform/formVideo\"><table>\r\n" +
                Input("f_WIS_LOCATION", s.location) + "</table></form></body></html>\r\n");
  return "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
}

void Family4xxCamera::ServeWeb(Connection& c) {
  std::string bytes;
  size_t head_end;
  while ((head_end = bytes.find("\r\n\r\n")) == std::string::npos) {
    if (bytes.size() > kMaxHead) return;
    std::string part = c.Read(4096, kReadWait);
    if (part.empty()) return;
    bytes += part;
  }
  auto head = ParseRequestHead(std::string_view(bytes).substr(0, head_end));
  size_t want = head && head->content_length ? std::min(*head->content_length, kMaxBody) : 0;
  std::string body = bytes.substr(head_end + 4);
  // Part of the body may have come with the head, so only the rest is read; bytes beyond want are
  // then dropped.
  if (body.size() < want) body += c.ReadExact(want - body.size(), kReadWait);
  body.resize(std::min(body.size(), want));
  web_log_.Add({"web", c.id(), 0, std::chrono::system_clock::now(), bytes.substr(0, head_end + 4) + body,
                head ? head->method : "", head ? head->target : ""});
  if (!head) {
    c.Send("HTTP/1.0 400 Bad Request\r\n\r\n");
    return;
  }
  const Faults f = c.faults();
  if (f.garbage) {
    // The length is passed because the third byte is zero and would otherwise end the string.
    c.Send(std::string("\x01\x9F\x00\x42 not http at all \xFF\xFE", 24));
    return;
  }
  if (f.no_header_end) {
    c.Send("HTTP/1.1 302 Found\r\nLocation: /web/index.asp\r\n");
    return;
  }
  std::string answer;
  {
    // The lock covers only the lookup, because WebAnswer() locks mu_ itself. A canned page is
    // found by path alone, for any method, and replaces the built-in action too, so a canned page
    // on the login path checks no credentials.
    std::lock_guard lock(mu_);
    if (auto it = canned_.find(head->path); it != canned_.end()) answer = it->second;
  }
  if (answer.empty()) answer = WebAnswer(head->method, head->path, body);
  c.Send(answer);
}

}  // namespace camsim
