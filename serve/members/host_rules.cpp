/*
 * Applies the web host's own rules to a prepared call before it is invoked. ApplyHostRules refuses
 * one property outright, then looks up whether an argument of the call names a file. Such a name
 * must stay relative, and is replaced in the call by a full path under the camera's folder. An
 * empty result means the call may go on, perhaps with that argument changed.
 */
#include "serve/members/host_rules.h"

#include <cstring>
#include <system_error>

#include "platform/com/bstr.h"

namespace serve {
namespace {

struct FileArgument {
  const char* member;
  control::Kind kind;
  const char* param;
};
constexpr FileArgument kFileArguments[] = {
    {"AVIFileName", control::Kind::kPut, nullptr},  // a put's value has no name
    {"EMailFileName", control::Kind::kPut, nullptr},
    {"Attachments", control::Kind::kPut, nullptr},
    {"Capture", control::Kind::kMethod, "sFileName"},
};

// Which of the call's arguments is the file name, or -1.
int FileArgumentIndex(const PreparedCall& call) {
  const control::Member& m = *call.member;
  for (const FileArgument& f : kFileArguments) {
    if (std::strcmp(m.name, f.member) || m.kind != f.kind) continue;
    // Counts in-parameters only, since the result indexes call.args: for an out-parameter followed
    // by two in-parameters, the last one is 1.
    int in = 0, found = -1;
    for (const control::Param& p : m.params) {
      if (!(p.dir & control::kIn)) continue;
      if (f.param ? !std::strcmp(p.name, f.param) : true) found = in;  // a put: its last in-argument
      ++in;
    }
    return found;
  }
  return -1;
}

// Works on the path's text alone. Whole components are compared, so "a..b" passes, while "a/../b"
// is refused although it would end up inside.
bool SafeRelative(const std::filesystem::path& p) {
  if (p.empty() || p.is_absolute() || p.has_root_name()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

}  // namespace

std::optional<CallRefusal> ApplyHostRules(PreparedCall& call, const std::filesystem::path& camera_dir) {
  const control::Member& m = *call.member;
  if (!std::strcmp(m.name, "MainhWnd") && m.kind == control::Kind::kPut)
    return CallRefusal{http::Status::forbidden,
                       "MainhWnd belongs to the web host (it turns the control's "
                       "notifications into events)",
                       {}};
  int index = FileArgumentIndex(call);
  if (index < 0) return std::nullopt;
  VARIANT& v = call.args[size_t(index)].get();
  if (v.vt != VT_BSTR) return std::nullopt;  // Invoke refuses it
  if (!v.bstrVal) return std::nullopt;       // an absent name changes nothing
  // Taking the length from the BSTR keeps embedded NULs in the name, so the check below can find
  // them; reading up to the first NUL would hide the rest.
  std::string name = com::Utf16ToUtf8(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal)));
  std::filesystem::path rel(name);
  if (!SafeRelative(rel) || name.find('\0') != std::string::npos)
    return CallRefusal{http::Status::bad_request,
                       "a file name here is relative to the camera's data folder and has no '..'",
                       {}};
  std::error_code ec;
  std::filesystem::path full = camera_dir / rel;
  // Makes the folders above the file, not the file: "clips/a.avi" needs "clips" to exist. Folders
  // already there are no error.
  std::filesystem::create_directories(full.parent_path(), ec);
  if (ec)
    return CallRefusal{
        http::Status::internal_server_error, "cannot make the camera's data folder: " + ec.message(), {}};
  // Comes after all the refusals, so a refused call keeps its arguments as they were.
  call.args[size_t(index)] = com::Variant::Str(com::Utf8ToUtf16(full.string()));
  return std::nullopt;
}

}  // namespace serve
