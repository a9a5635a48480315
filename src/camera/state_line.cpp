/*
 * Turns a state line into numbers in one forward pass and formats its time as text. A cursor keeps
 * the read position and a failure flag that is never reset, so after the first miss later reads
 * return 0 and move nothing. The fields can therefore be read in wire order with one check at the
 * end.
 */
#include "camera/state_line.h"

#include <cstdio>

#include "camera/target_probe.h"

namespace camera {
namespace {

// Walks the text key by key; any miss makes the whole line bad.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool ok() const { return ok_; }
  // Skips past `key`, which must follow.
  void Expect(std::string_view key) {
    if (!ok_) return;
    // Text before the key is skipped, not rejected.
    size_t p = text_.find(key, pos_);
    if (p == std::string_view::npos) {
      ok_ = false;
      return;
    }
    pos_ = p + key.size();
  }
  // Whether `key` occurs before `before` from here on.
  bool HasBefore(std::string_view key, std::string_view before) const {
    size_t k = text_.find(key, pos_);
    size_t b = text_.find(before, pos_);
    return ok_ && k != std::string_view::npos && (b == std::string_view::npos || k < b);
  }
  // The value up to `separator` (which is then skipped).
  int32_t ValueUpTo(std::string_view separator) {
    if (!ok_) return 0;
    size_t p = text_.find(separator, pos_);
    // 127 characters pass, 128 fail the line.
    if (p == std::string_view::npos || p - pos_ > kStateValueLimit) {
      ok_ = false;
      return 0;
    }
    int32_t v = DecimalValue(text_.substr(pos_, p - pos_));
    pos_ = p + separator.size();
    return v;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

std::optional<StateLine> ParseStateLine(std::string_view text, bool look_for_image_email) {
  StateLine s;
  Cursor c(text);
  c.Expect("Trigger1=");
  s.Trigger1 = c.ValueUpTo("&Trigger2=");
  s.Trigger2 = c.ValueUpTo("&ImageUpload=");
  if (look_for_image_email && c.HasBefore("&ImageEmail=", "&CurrentTime=")) {
    s.ImageUpload = c.ValueUpTo("&ImageEmail=");
    s.ImageEmail = c.ValueUpTo("&CurrentTime=");
  } else {
    // An "&ImageEmail=" in this stretch does no harm: "1&ImageEmail=0" reads as 1, since
    // DecimalValue stops at the "&".
    s.ImageUpload = c.ValueUpTo("&CurrentTime=");
  }
  s.Year = c.ValueUpTo("-");
  s.Month = c.ValueUpTo("-");
  s.Day = c.ValueUpTo(" ");
  s.Hour = c.ValueUpTo(":");
  s.Minute = c.ValueUpTo(":");
  s.Second = c.ValueUpTo("\r\n");
  if (!c.ok()) return std::nullopt;
  return s;
}

std::string StateTimeString(const StateLine& s) {
  // Six int32 values of at most 11 characters, five separators and the terminator need 72 bytes.
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d/%02d/%02d %02d:%02d:%02d", s.Year, s.Month, s.Day, s.Hour,
                s.Minute, s.Second);
  return buf;
}

}  // namespace camera
