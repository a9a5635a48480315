// Cross-site request refusal for state-changing requests: a browser names
// the page a request comes from in Origin (or at least Referer); when that
// names another host than the one the request was sent to, it is refused.
// Requests without either header come from programs (curl, NVRs), which
// hold the credentials themselves, and pass.
#pragma once
#include <string_view>

namespace serve::auth {

// True when the request may go on. `host` is the request's Host header.
bool SameOriginOrNone(std::string_view origin, std::string_view referer, std::string_view host);

}  // namespace serve::auth
