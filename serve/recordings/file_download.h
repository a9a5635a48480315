// A recording sent to a client, whole or the byte range it asked for (a
// browser's video element seeks that way), read from the file piece by piece
// as the connection takes it: a gigabyte file costs the host no more memory
// than one piece. The connection ends after the file.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "serve/http/exchange.h"

namespace serve {

struct DownloadFile {
  std::string path;
  std::string content_type;  // "video/mp4", ...
  std::string save_as;       // not empty: the answer asks to save it under this name
};

// Answers the exchange: 200, 206 with the range, 416, or 404 when the file
// went away meanwhile. `timeout`: a client that takes no piece for so long is
// dropped.
void SendDownload(const std::shared_ptr<http::Exchange>& ex, const DownloadFile& file,
                  std::chrono::seconds timeout);

}  // namespace serve
