// tavik::Camera: the configuration block as named values, and the users in
// it. Values are checked against their field before the block changes.
#include <variant>

#include "api/camera_impl.h"
#include "api/control_text.h"
#include "api/dotted.h"
#include "api/failure_status.h"
#include "platform/com/codepage.h"
#include "platform/com/variant.h"
#include "tavik/camera.h"

namespace tavik {
namespace {

using internal::InvalidArgument;

// The value must already hold the kind the field has: a number for a text field is refused, not
// converted, and so is the reverse. SetConfigValue relies on this when it unpacks the value.
Status CheckValue(const ConfigField& f, const ConfigValue& value) {
  const std::string name(f.name);
  if (f.type == ConfigType::kNumber) {
    const int64_t* n = std::get_if<int64_t>(&value);
    if (!n) return InvalidArgument(name + " takes a number");
    if (*n < f.min || *n > f.max)
      return InvalidArgument(name + " takes " + std::to_string(f.min) + " to " + std::to_string(f.max));
    return Status();
  }
  const std::string* text = std::get_if<std::string>(&value);
  if (!text) return InvalidArgument(name + " takes a text");
  if (text->find('\0') != std::string::npos) return InvalidArgument(name + " cannot hold a NUL character");
  switch (f.type) {
    case ConfigType::kAddress:
      // Empty text is spared the form check here; kMac below makes no such exception.
      if (!text->empty() && !internal::IsDotted(*text, 4))
        return InvalidArgument(name + " takes an address a.b.c.d");
      break;
    case ConfigType::kMac:
      if (!internal::IsDotted(*text, 6))
        return InvalidArgument(name + " takes six numbers 0-255 joined by dots");
      break;
    default: {
      // The camera keeps the text in the control's code page.
      const size_t bytes = com::ToAnsi(com::Utf8ToUtf16(*text)).size();
      // Bytes in the code page count, not those of the UTF-8 input: "é" is two bytes in UTF-8 but
      // one in a code page such as 1252. A text of exactly max_length bytes still passes.
      if (bytes > f.max_length)
        return InvalidArgument(name + " holds at most " + std::to_string(f.max_length) + " characters");
    }
  }
  return Status();
}

// The caller holds call_mu. The open check comes first, so a closed camera is reported as not open
// rather than as unread. Open clears config_read, so each newly opened camera needs its own
// ReadConfig.
Status RequireConfig(const Camera::Impl& d) {
  if (Status s = d.RequireOpen(); !s.ok()) return s;
  if (!d.config_read) return InvalidArgument("the configuration has not been read (ReadConfig first)");
  return Status();
}

}  // namespace

Status Camera::ReadConfig() {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = impl_->RequireOpenForDatagrams(); !s.ok()) return s;
  if (Status s = internal::CallMember(*impl_->control, &CGif89a3::GetConfig,
                                      "the camera did not give its configuration");
      !s.ok())
    return s;
  // Set only after a successful read. A later read that fails does not clear it, so the other
  // calls go on accepting the configuration.
  impl_->config_read = true;
  return Status();
}

Result<ConfigValue> Camera::GetConfigValue(std::string_view name) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = RequireConfig(*impl_); !s.ok()) return s;
  std::optional<ConfigField> f = FindConfigField(name);
  if (!f) return InvalidArgument("no configuration value is named '" + std::string(name) + "'");
  if (!f->readable) return Status(Cause::kNotSupported, std::string(name) + " can only be written");
  CGif89a3& c = *impl_->control;
  const com::Bstr bname = internal::Wide(name);
  if (f->type == ConfigType::kNumber) {
    com::Variant v;
    c.GetConfigValue(bname.get(), &v.get());
    int64_t n = 0;
    // The member's own result is not looked at: a variant that gives no number falls through to
    // the selector message at the end.
    if (com::VariantToInt(v.get(), &n)) return ConfigValue(n);
  } else {
    com::Bstr text;
    c.GetConfigValueBSTR(bname.get(), text.out());
    // Only a null text counts as no value; an empty one is returned as an answer.
    if (text.get()) return ConfigValue(com::Utf16ToUtf8(text.view()));
  }
  return InvalidArgument(std::string(name) + " needs its " + std::string(f->selector) +
                         " set to a record first");
}

Status Camera::SetConfigValue(std::string_view name, const ConfigValue& value) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = RequireConfig(*impl_); !s.ok()) return s;
  std::optional<ConfigField> f = FindConfigField(name);
  if (!f) return InvalidArgument("no configuration value is named '" + std::string(name) + "'");
  if (!f->writable) return Status(Cause::kNotSupported, std::string(name) + " can only be read");
  if (Status s = CheckValue(*f, value); !s.ok()) return s;
  com::Variant v;
  // CheckValue has passed, so a value that is not a number is surely a string and std::get below
  // cannot throw.
  if (const int64_t* n = std::get_if<int64_t>(&value)) {
    v.get().vt = VT_I4;
    // Going through uint32_t lets a field's upper half-range fit the signed variant: 4294967295
    // becomes 0xFFFFFFFF and is stored as -1, with the same 32 bits.
    v.get().lVal = int32_t(uint32_t(*n));  // the field keeps the low bits
  } else {
    v.get().vt = VT_BSTR;
    // Detach gives the string to the variant. Otherwise the temporary Bstr would free it at the
    // end of this statement, before SetConfigValue reads it.
    v.get().bstrVal = internal::Wide(std::get<std::string>(value)).Detach();
  }
  HRESULT hr = impl_->control->SetConfigValue(internal::Wide(name).get(), v.get());
  // Only S_OK counts as taken; S_FALSE, which SUCCEEDED would let through, is treated as a
  // refusal.
  if (hr == S_OK) return Status();
  if (!f->selector.empty())
    return InvalidArgument(std::string(name) + " needs its " + std::string(f->selector) +
                           " set to a record first");
  return InvalidArgument(std::string(name) + " was not taken");
}

Status Camera::WriteConfig() {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = RequireConfig(*impl_); !s.ok()) return s;
  // Comes after RequireConfig because it may send datagrams to find the camera, which is pointless
  // while there is no block to write.
  if (Status s = impl_->RequireOpenForDatagrams(); !s.ok()) return s;
  CGif89a3& c = *impl_->control;
  internal::Operation op(c);
  LONG r = 0;
  c.SetConfig(1, 0, &r);  // mode 1: the camera applies the new block
  // The members report success as -1. r starts at 0, so a call that leaves it untouched counts as
  // failed too.
  if (r != -1) return op.Failed("the camera did not take the configuration");
  return Status();
}

// ---------------------------------------------------------------- users

Result<std::vector<User>> Camera::Users() {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = RequireConfig(*impl_); !s.ok()) return s;
  CGif89a3& c = *impl_->control;
  SHORT count = 0;
  c.GetUserCount(&count);
  std::vector<User> users;
  for (SHORT i = 0; i < count; ++i) {
    com::Bstr name, password;
    SHORT privilege = 0;
    LONG r = 0;
    c.GetUser(i, name.out(), password.out(), &privilege, &r);
    // Stopping, rather than skipping the entry, keeps each position in `users` equal to the index
    // given to GetUser. The caller gets the users read so far.
    if (r != -1) break;
    users.push_back({com::Utf16ToUtf8(name.view()), com::Utf16ToUtf8(password.view()), privilege});
  }
  return users;
}

Status Camera::AddUser(const User& u) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = RequireConfig(*impl_); !s.ok()) return s;
  // The table keeps 12 and 8 bytes: a longer name or password would be cut
  // into another account than the one asked for.
  auto bytes = [](const std::string& s) { return com::ToAnsi(com::Utf8ToUtf16(s)).size(); };
  if (u.name.empty()) return InvalidArgument("a user needs a name");
  if (bytes(u.name) > kMaxUserName)
    return InvalidArgument("user names hold at most " + std::to_string(kMaxUserName) + " characters");
  if (bytes(u.password) > kMaxUserPassword)
    return InvalidArgument("passwords hold at most " + std::to_string(kMaxUserPassword) + " characters");
  // Checked before the cast to SHORT below, which would turn 32768 into -32768 and store another
  // privilege.
  if (u.privilege < -32768 || u.privilege > 32767) return InvalidArgument("the privilege is a 16-bit number");
  CGif89a3& c = *impl_->control;
  // The member edits the working list GetUserCount builds from the block and
  // writes that list back whole: without it, every account already there is lost.
  SHORT count = 0;
  c.GetUserCount(&count);
  LONG r = 0;
  c.AddUser(internal::Wide(u.name).get(), internal::Wide(u.password).get(), SHORT(u.privilege), &r);
  // Name, password and privilege have been checked by now, so a refusal here is reported as a full
  // table.
  if (r != -1)
    return Status(Cause::kBusy, "the camera holds " + std::to_string(kMaxUsers) + " users already");
  return Status();
}

Status Camera::DeleteUser(int index) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = RequireConfig(*impl_); !s.ok()) return s;
  SHORT count = 0;
  impl_->control->GetUserCount(&count);  // the working list the member edits (see AddUser)
  LONG r = 0;
  // The range check guards the cast: 65536 would become 0 and delete the first user. An index
  // outside it skips the call, r stays 0 and the error below is returned.
  if (index >= 0 && index <= 32767) impl_->control->DeleteUser(SHORT(index), &r);
  if (r != -1) return InvalidArgument("no user number " + std::to_string(index));
  return Status();
}

}  // namespace tavik
