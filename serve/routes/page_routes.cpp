// The web page: its files as built into the program. The login form and
// the files it needs are the only ones served without a login.
#include <map>

#include "serve/http/exchange.h"
#include "serve/http/responses.h"
#include "serve/routes/services.h"
#include "serve/www/web_files.h"

namespace serve {
namespace {

using http::bhttp::field;

// Sent with the HTML files. Scripts and styles load only from this host, so inline ones in a page
// will not run; blob: and data: are allowed for images alone.
const char kPolicy[] =
    "default-src 'self'; img-src 'self' blob: data:; style-src 'self'; script-src 'self'; connect-src "
    "'self'; "
    "frame-ancestors 'none'; form-action 'self'; base-uri 'none'";

bool IsPublic(std::string_view path) {
  return path == "/login.html" || path == "/style.css" || path == "/favicon.svg";
}

// The tag is a hash of the bytes, written as 16 hex digits between the quotes that HTTP requires:
// 19 bytes with the terminator, within the 24 of buf.
std::string ETagOf(std::string_view data) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a: the files change only with the program
  for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
  char buf[24];
  std::snprintf(buf, sizeof buf, "\"%016llx\"", (unsigned long long)h);
  return buf;
}

// The tag is taken from the finished body, so a login form with a message has another tag than one
// without, and a browser cannot be told to reuse the wrong one.
http::Response FileResponse(const http::Request& req, const WebFile& f, std::string body) {
  std::string etag = ETagOf(body);
  http::Response r;
  if (req[field::if_none_match] == etag) {
    r = http::Response{http::Status::not_modified, 11};
  } else {
    r = http::MakeResponse(http::Status::ok, std::move(body), ContentTypeOf(f.path));
  }
  r.set(field::etag, etag);
  // no-cache lets the browser keep the file but makes it ask each time; an unchanged file then
  // costs a 304 without a body.
  r.set(field::cache_control, "no-cache");
  if (f.path.ends_with(".html")) r.set("Content-Security-Policy", kPolicy);
  return r;
}

// The login form says why the last attempt failed, in fixed words.
std::string LoginPage(const WebFile& f, const std::string* error) {
  static const std::map<std::string, std::string> kMessages = {
      {"refused", "Wrong user name or password."},
      {"limited", "Too many failed logins from this computer. Wait a few minutes and try again."},
      {"busy", "The server is busy. Try again."},
  };
  std::string page(f.data);
  std::string message;
  if (error) {
    // The query's text is only a key: an unknown code finds nothing and leaves the message empty,
    // and the text itself never enters the page.
    auto it = kMessages.find(*error);
    if (it != kMessages.end()) message = "<p class=\"login-error\" role=\"alert\">" + it->second + "</p>";
  }
  size_t at = page.find("<!--message-->");
  // 14 is the placeholder's length: 4 characters open the comment, 7 spell the word and 3 close
  // it. Without an error it is replaced by nothing.
  if (at != std::string::npos) page.replace(at, 14, message);
  return page;
}

}  // namespace

void AddPageRoutes(http::Router& router, Services&) {
  for (const WebFile& f : WebFiles()) {
    // The handlers keep this pointer, so the table behind WebFiles() must stay in place as long as
    // the router.
    const WebFile* file = &f;
    if (f.path == "/login.html") {
      router.Add(http::Verb::get, "/login",
                 [file](const auto& ex) {
                   ex->Reply(FileResponse(ex->request(), *file, LoginPage(*file, ex->query("error"))));
                 },
                 {.public_route = true, .head = true});
      continue;
    }
    auto serve_file = [file](const auto& ex) {
      ex->Reply(FileResponse(ex->request(), *file, std::string(file->data)));
    };
    router.Add(http::Verb::get, f.path, serve_file, {.public_route = IsPublic(f.path), .head = true});
    // The index page answers at two paths, and neither is marked public.
    if (f.path == "/index.html") router.Add(http::Verb::get, "/", serve_file, {.head = true});
  }
}

}  // namespace serve
