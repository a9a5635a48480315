/*
 * Answers a request for a file with a head and then the wanted bytes, one buffer at a time.
 * SendDownload opens the file, turns the Range header into an offset and a length, and hands
 * descriptor and stream to a Download. From there each finished write calls Next, which reads the
 * following piece and starts the next write, so at most one is pending. The handlers hold a
 * shared_ptr to the Download; when none is left, it is destroyed and closes the descriptor.
 */
#include "serve/recordings/file_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "serve/http/responses.h"
#include "serve/recordings/byte_range.h"

namespace serve {
namespace {

using namespace http;

constexpr size_t kPiece = 256 * 1024;

class Download : public std::enable_shared_from_this<Download> {
 public:
  Download(StreamHandoff c, int fd, uint64_t at, uint64_t left, std::chrono::seconds timeout)
      : conn_(std::move(c)), fd_(fd), at_(at), left_(left), timeout_(timeout), piece_(kPiece) {}
  ~Download() { ::close(fd_); }

  void Start(std::string head) {
    // async_write only refers to the text, so it is kept in a member until the write ends.
    head_ = std::move(head);
    conn_.stream.expires_after(timeout_);
    asio::async_write(conn_.stream, asio::buffer(head_),
                      [self = shared_from_this()](beast::error_code ec, size_t) { self->Next(ec); });
  }

 private:
  void Next(beast::error_code ec) {
    if (ec) return;  // the client went away or took too long
    // Reached straight after the head when left_ began at 0, for HEAD or an empty file.
    if (left_ == 0) return Finish();
    const size_t want = size_t(std::min<uint64_t>(left_, piece_.size()));
    ssize_t n = ::pread(fd_, piece_.data(), want, off_t(at_));
    if (n <= 0) return Finish();  // the file was cut meanwhile: the client sees a short answer
    // at_ + left_ stays the end of the wanted range. pread takes the offset itself, so the
    // descriptor's own position plays no part.
    at_ += uint64_t(n);
    left_ -= uint64_t(n);
    // The timer restarts for each piece, so it limits a stall and not the whole download.
    conn_.stream.expires_after(timeout_);
    asio::async_write(conn_.stream, asio::buffer(piece_.data(), size_t(n)),
                      [self = shared_from_this()](beast::error_code e, size_t) { self->Next(e); });
  }
  void Finish() {
    beast::error_code ignored;
    conn_.stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  StreamHandoff conn_;
  int fd_;
  uint64_t at_, left_;
  std::chrono::seconds timeout_;
  std::string head_;
  std::vector<uint8_t> piece_;
};

std::string Head(Status status, const DownloadFile& file, uint64_t length, const std::string& range) {
  bhttp::response_header<> h;
  h.version(11);
  h.result(status);
  h.set(bhttp::field::content_type, file.content_type);
  h.set(bhttp::field::content_length, std::to_string(length));
  h.set(bhttp::field::accept_ranges, "bytes");
  if (!range.empty()) h.set(bhttp::field::content_range, range);
  if (!file.save_as.empty())
    h.set(bhttp::field::content_disposition, "attachment; filename=\"" + file.save_as + "\"");
  h.set(bhttp::field::connection, "close");
  AddCommonHeaders(h);
  return HeadText(h);
}

}  // namespace

void SendDownload(const std::shared_ptr<Exchange>& ex, const DownloadFile& file,
                  std::chrono::seconds timeout) {
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // fstat asks the open descriptor, so size and bytes come from the same file even if its name is
  // deleted during the download.
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    return ex->Reply(Error(Status::not_found, "the recording is gone"));
  }
  const uint64_t size = uint64_t(st.st_size);
  ByteRange r{0, size ? size - 1 : 0};
  Status status = Status::ok;
  std::string content_range;
  const auto header = ex->request().find(bhttp::field::range);
  if (header != ex->request().end()) {
    switch (ParseRange(header->value(), size, &r)) {
      case RangeAnswer::kUnsatisfiable: {
        ::close(fd);
        Response refused = Error(Status::range_not_satisfiable, "the range lies beyond the file's end");
        refused.set(bhttp::field::content_range, "bytes */" + std::to_string(size));
        return ex->Reply(std::move(refused));
      }
      case RangeAnswer::kPart:
        status = Status::partial_content;
        content_range =
            "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" + std::to_string(size);
        break;
      case RangeAnswer::kWhole:
        break;
    }
  }
  // length() of 0 to 0 is 1, so an empty file needs its own case. "bytes=900-5000" on 1000 bytes
  // gives 900 to 999, length 100.
  const uint64_t length = size ? r.length() : 0;
  // HEAD: the same head, and no byte of the file after it.
  auto d = std::make_shared<Download>(ex->TakeStream(), fd, r.first, ex->head() ? 0 : length, timeout);
  d->Start(Head(status, file, length, content_range));
}

}  // namespace serve
