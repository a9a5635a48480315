#include "serve/hooks/hook_settings.h"

#include <curl/curl.h>

#include <algorithm>

namespace hooks {

bool HookSettings::Wants(const std::string& kind) const {
  return events.empty() || std::find(events.begin(), events.end(), kind) != events.end();
}

std::string HookLabel(const std::string& url) {
  std::string label = "?";
  CURLU* u = curl_url();
  if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) label = host;
    if (curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
      label += std::string(":") + port;
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return label;
}

}  // namespace hooks
