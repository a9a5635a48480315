/*
 * Asks a 4XX camera for its record and prints it as one JSON object or as name=value lines. The
 * deadline is armed before the first camera call and covers the opening, the query and the
 * printing, until the return destroys it. Both output forms walk the same two tables, so a field
 * added to a table appears in both: texts first, then the location, then the numbers.
 */
#include "family4xx_probe.h"

#include <cstdio>

#include "deadline.h"
#include "json_writer.h"

namespace jobs {

int ProbeFamily4xx(const cli::CameraOptions& o, int frame_port, bool json, const char* job) {
  Deadline deadline(job, *o.host, std::chrono::seconds(o.timeout_s));
  tavik::Camera camera;
  // The 4XX series has no probe of its own: aimed as an HTTP camera, nothing
  // is asked before the frames.
  tavik::Target t = o.Target();
  t.mode = tavik::Mode::kHttp;
  cli::Detail(o, job, "asking %s, frames on port %d", t.host.c_str(), frame_port);
  if (tavik::Status s = camera.Open(t); !s.ok()) return cli::Failed(job, s);
  const tavik::Result<tavik::Family4xxInfo> p = camera.ProbeFamily4xx(frame_port);
  if (!p.ok()) return cli::Failed(job, p.status());
  // The entries point into the record held by p, so p must stay alive and unchanged until the
  // printing is done.
  const std::pair<const char*, const std::string*> texts[] = {
      {"name", &p->name}, {"mac", &p->mac}, {"ip", &p->address}, {"protocol", &p->protocol}};
  const std::pair<const char*, int> numbers[] = {{"pan_tilt", p->pan_tilt},
                                                 {"wireless", p->wireless},
                                                 {"control_port", p->control_port},
                                                 {"stream_port", p->stream_port},
                                                 {"frame_port", p->frame_port}};
  if (json) {
    std::fputs("{\"family\":\"4xx\"", stdout);
    for (const auto& [k, v] : texts) std::printf(",\"%s\":%s", k, shell::JsonString(*v).c_str());
    // A camera without a location leaves the key out altogether, in both forms, instead of showing
    // an empty value.
    if (p->location) std::printf(",\"location\":%s", shell::JsonString(*p->location).c_str());
    for (const auto& [k, v] : numbers) std::printf(",\"%s\":%d", k, v);
    std::fputs("}\n", stdout);
  } else {
    std::puts("family=4xx");
    for (const auto& [k, v] : texts) std::printf("%s=%s\n", k, v->c_str());
    if (p->location) std::printf("location=%s\n", p->location->c_str());
    for (const auto& [k, v] : numbers) std::printf("%s=%d\n", k, v);
  }
  return cli::kOk;
}

}  // namespace jobs
