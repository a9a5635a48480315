// The answers to a request that may not go on for want of a login.
#pragma once
#include "serve/auth/authenticator.h"
#include "serve/http/target.h"
#include "serve/http/types.h"

namespace serve {

// A browser opening one of the page's addresses (not the API): it is sent to
// the login form instead of meeting a Basic challenge.
bool IsPageNavigation(const http::Request& req, const http::Target& target);

// 401 (with a Basic challenge when the request had no session cookie, so
// curl, ffmpeg and NVRs can log in with the credentials in their URL), 429
// when the address is limited, 503 when too many checks wait, or for a page
// navigation a redirect to the login form.
http::Response RefusalFor(const auth::AuthResult& result, bool page_navigation, bool had_session_cookie);

}  // namespace serve
