// [[camera]]: one table per camera: where it is, who we are to it, and the
// viewer settings it plays with.
#include <cctype>
#include <set>

#include "serve/config/host_port.h"
#include "serve/config/sections.h"

namespace serve {
namespace {

// Accepts "front-door_2" but not "front door" or an empty id. The cast matters: isalnum is
// undefined for negative char values, which bytes above 127 can be.
bool ValidId(const std::string& id) {
  if (id.empty() || id.size() > 32) return false;
  for (char c : id)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

// Takes a boolean as well as a name: true means box and false means off, while transparent can
// only be had by name.
Stamp ReadStamp(TableReader& t) {
  const toml::node* n = t.Node("stamp");
  if (!n) return Stamp::kOff;
  // The is_boolean test keeps a number that value<bool>() might convert from passing as a boolean.
  if (auto b = n->value<bool>(); b && n->is_boolean()) return *b ? Stamp::kBox : Stamp::kOff;
  if (n->is_string()) {
    const std::string& s = n->as_string()->get();
    if (s == "off") return Stamp::kOff;
    if (s == "box") return Stamp::kBox;
    if (s == "transparent") return Stamp::kTransparent;
  }
  t.Fail("stamp", "must be \"off\", \"box\", \"transparent\", true or false");
}

// A missing mode counts as auto. As in ReadStamp, the last Fail must not return.
CameraMode ReadMode(TableReader& t) {
  auto m = t.String("mode");
  if (!m || *m == "auto") return CameraMode::kAuto;
  if (*m == "http") return CameraMode::kHttp;
  if (*m == "tcp") return CameraMode::kTcp;
  if (*m == "http-old-block") return CameraMode::kHttpOldBlock;
  t.Fail("mode", "must be \"auto\", \"http\", \"tcp\" or \"http-old-block\"");
}

CameraConfig ReadCamera(TableReader& t) {
  CameraConfig c;
  c.line = t.line();
  auto id = t.String("id");
  // The id is settled first, since the later messages name the camera by it.
  if (!id) t.Fail("", "a camera needs an id");
  if (!ValidId(*id)) t.Fail("id", "must be 1 to 32 letters, digits, '-' or '_' (is \"" + *id + "\")");
  c.id = *id;
  // The id stands in as the name, and is set before the read below so that a configured name can
  // replace it.
  c.name = c.id;
  t.Set("name", c.name);
  auto host = t.String("host");
  if (!host) t.Fail("", "camera '" + c.id + "' needs a host (\"HOST:PORT\")");
  std::string why;
  // Parsed only to refuse a bad value early; the text is stored as written.
  if (!ParseHostPort(*host, &why)) t.Fail("host", why + " (expected \"HOST:PORT\")");
  c.host = *host;
  c.mode = ReadMode(t);
  t.Set("user", c.user);
  // From the environment or a file, so the configuration can be shared.
  c.password = ReadSecret(t, "camera '" + c.id + "'");
  // 359 is the largest turn, as 360 would be the same as 0.
  if (auto r = t.Integer("rotate", 0, 359)) c.rotate = int(*r);
  t.Set("mirror", c.mirror);
  c.stamp = ReadStamp(t);
  t.Set("motion", c.motion);
  t.Set("sensitivity", c.sensitivity, 0, 39);
  t.Set("preview_width", c.preview_width, 16, 4096);
  t.Set("preview_height", c.preview_height, 16, 4096);
  // Has to follow the reading of motion above, which the recording and mail checks depend on.
  ParseCameraRecording(t, c);
  return c;
}

}  // namespace

// Adds cameras in the order they are written. Having none is no error here and leaves config as it
// was.
void ParseCameraSection(TableReader& root, Config& config) {
  const toml::array* cameras = root.ArrayOfTables("camera");
  if (!cameras) return;
  std::set<std::string> ids;
  for (size_t i = 0; i < cameras->size(); ++i) {
    // Counted from 1 in messages, so the first table is "camera[1]".
    TableReader t(*cameras->at(i).as_table(), "camera[" + std::to_string(i + 1) + "]", root.context());
    CameraConfig c = ReadCamera(t);
    // insert reports false when the id is already in the set, so the second camera with an id is
    // the one refused. Ids differing only in case count as different.
    if (!ids.insert(c.id).second) t.Fail("id", "camera '" + c.id + "' is already defined");
    // Comes after ReadCamera has asked for all the keys, the nested record and mail tables
    // included.
    t.Finish();
    config.cameras.push_back(std::move(c));
  }
}

}  // namespace serve
