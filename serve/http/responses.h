// Building answers. Every answer carries the same protective headers (no
// sniffing, no framing, no caching of data); the HTTP session adds them.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "serve/http/types.h"

namespace serve::http {

Response MakeResponse(Status status, std::string body, std::string_view content_type);
Response Json(Status status, const nlohmann::json& value);
// `json_text` is already JSON.
Response JsonText(Status status, std::string json_text);
// {"error": TEXT}
Response Error(Status status, std::string_view text);

void AddCommonHeaders(bhttp::fields& fields);

// The head of an answer that streams until the connection closes
// (multipart pictures, server-sent events).
std::string StreamHead(std::string_view content_type);
// A head as it goes on the wire: the status line, the fields, the blank line.
std::string HeadText(const bhttp::response_header<>& head);

}  // namespace serve::http
