/*
 * Builds whole answers as response objects, and bare heads as text for answers that stream. Error
 * goes through Json and JsonText to MakeResponse, so the content type, body and length of a JSON
 * answer are set in one place. StreamHead builds only a head, adds the common headers itself and
 * lets HeadText turn it into bytes.
 */
#include "serve/http/responses.h"

namespace serve::http {

Response MakeResponse(Status status, std::string body, std::string_view content_type) {
  Response r{status, 11};
  r.set(bhttp::field::content_type, content_type);
  r.body() = std::move(body);
  // Sets Content-Length from the body, so it has to follow the body's assignment.
  r.prepare_payload();
  return r;
}

Response Json(Status status, const nlohmann::json& value) {
  // Invalid UTF-8 in a string becomes U+FFFD here; the default handler would make dump throw.
  return JsonText(status, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Response JsonText(Status status, std::string json_text) {
  return MakeResponse(status, std::move(json_text), "application/json");
}

Response Error(Status status, std::string_view text) { return Json(status, {{"error", text}}); }

void AddCommonHeaders(bhttp::fields& f) {
  f.set("X-Content-Type-Options", "nosniff");
  f.set("X-Frame-Options", "DENY");
  f.set("Referrer-Policy", "same-origin");
  // A cache policy already set is kept, while the three fields above are overwritten.
  if (f.find(bhttp::field::cache_control) == f.end()) f.set(bhttp::field::cache_control, "no-store");
}

std::string StreamHead(std::string_view content_type) {
  bhttp::response_header<> h;
  h.version(11);
  h.result(Status::ok);
  h.set(bhttp::field::content_type, content_type);
  h.set(bhttp::field::connection, "close");
  h.set(bhttp::field::pragma, "no-cache");
  AddCommonHeaders(h);
  return HeadText(h);
}

std::string HeadText(const bhttp::response_header<>& h) {
  std::string head = "HTTP/1.1 " + std::to_string(h.result_int()) + " " + std::string(h.reason()) + "\r\n";
  for (const auto& field : h) {
    head.append(field.name_string());
    head += ": ";
    head.append(field.value());
    head += "\r\n";
  }
  return head + "\r\n";
}

}  // namespace serve::http
