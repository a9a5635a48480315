/*
 * Serves one client connection, one request at a time. Read parses a request, OnRead sorts out
 * errors, Dispatch finds the route and asks the access policy, and Admitted calls the handler with
 * an Exchange whose Reply comes back to Send. OnWrite then either reads the next request or
 * lingers and closes. Each pending operation holds a shared pointer to the session, which keeps it
 * alive between steps.
 */
#include "serve/http/http_session.h"

#include "serve/http/responses.h"
#include "serve/log/log.h"

namespace serve::http {

HttpSession::HttpSession(asio::io_context& io, tcp::socket socket, const Router& router,
                         const AccessPolicy& policy, const Limits& limits, std::shared_ptr<void> slot)
    : io_(io),
      stream_(std::move(socket)),
      router_(router),
      policy_(policy),
      limits_(limits),
      slot_(std::move(slot)) {
  beast::error_code ec;
  // The error code form does not throw if the client has already gone; the address is then "?".
  auto ep = stream_.socket().remote_endpoint(ec);
  remote_ = ec ? "?" : ep.address().to_string();
}

void HttpSession::Start() {
  asio::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::Read, shared_from_this()));
}

void HttpSession::Read() {
  // A Beast parser serves a single message, so each request gets a new one. buffer_ is kept, as it
  // may already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(uint32_t(limits_.header_bytes));
  parser_->body_limit(limits_.body_bytes);
  stream_.expires_after(limits_.request_timeout);
  bhttp::async_read(stream_, buffer_, *parser_,
                    beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
}

void HttpSession::OnRead(beast::error_code ec, size_t) {
  if (ec == bhttp::error::header_limit)
    return SendAndClose(Error(Status::request_header_fields_too_large, "request header too large"));
  if (ec == bhttp::error::body_limit)
    return SendAndClose(Error(Status::payload_too_large, "request body too large"));
  if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof)
    return Close();
  // The limit errors and end_of_stream belong to this same category, so they have to be handled
  // above; otherwise an ordinary hang-up between requests would be answered with 400.
  if (ec && ec.category() ==
                bhttp::make_error_code(bhttp::error::end_of_stream).category())  // any other parse error
    return SendAndClose(Error(Status::bad_request, "malformed request"));
  if (ec) return Close();
  request_ = parser_->release();
  // Saved now because Admitted moves request_ into the exchange, and Send needs both values later.
  request_keep_alive_ = request_.keep_alive();
  head_request_ = request_.method() == Verb::head;
  stream_.expires_never();  // a handler may take its time (member calls keep their own time-outs)
  Dispatch();
}

void HttpSession::Dispatch() {
  started_ = std::chrono::steady_clock::now();
  auto target = ParseTarget(request_.target());
  log_line_ =
      std::string(request_.method_string()) + " " + (target ? target->path : std::string("(bad target)"));
  if (!target) return Send(Error(Status::bad_request, "bad request target"));
  Router::Match match = router_.Find(request_.method(), target->path);
  // Read before match is moved into the callback below.
  bool public_route = match.handler && match.options->public_route;
  policy_(request_, *target, public_route, remote_, stream_.get_executor(),
          [self = shared_from_this(), match = std::move(match), target = *target](Admission a) mutable {
            self->Admitted(std::move(a), std::move(match), std::move(target));
          });
}

void HttpSession::Admitted(Admission a, Router::Match match, Target target) {
  // Comes before the routing result, so 404 and 405 go only to admitted requests.
  if (!a.allowed) return Send(std::move(a.refusal));
  if (!match.handler) {
    if (match.allowed.empty()) return Send(Error(Status::not_found, "no such resource"));
    Response r = Error(Status::method_not_allowed, "method not allowed here");
    std::string allow;
    // Joins the verbs with commas, for example "GET, POST".
    for (Verb v : match.allowed) allow += (allow.empty() ? "" : ", ") + std::string(bhttp::to_string(v));
    r.set(bhttp::field::allow, allow);
    return Send(std::move(r));
  }
  auto exchange = std::make_shared<Exchange>(shared_from_this(), std::move(request_), std::move(target),
                                             std::move(match.params), a.user);
  const Handler& handler = *match.handler;
  handler(exchange);
}

void HttpSession::Send(Response r) {
  if (handed_off_) return;
  // After a 400 the connection is closed even if the client asked to keep it.
  bool keep_alive = request_keep_alive_ && r.result() != Status::bad_request;
  r.keep_alive(keep_alive);
  AddCommonHeaders(r);
  // Must run before the body is cleared for HEAD, or the length would be computed as 0. A length
  // already set by the handler is kept.
  if (r.find(bhttp::field::content_length) == r.end()) r.prepare_payload();
  if (head_request_) r.body().clear();  // Content-Length stays what the GET would send
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
  if (log::Enabled(log::Level::kDebug))
    log::Debug("http " + remote_ + " " + log_line_ + " " + std::to_string(r.result_int()) + " " +
               std::to_string(ms.count()) + " ms");
  // The asynchronous write uses the response by reference, so the session holds it until OnWrite.
  writing_ = std::make_shared<Response>(std::move(r));
  // Arms the time-out again, which OnRead switched off while the handler worked.
  stream_.expires_after(limits_.request_timeout);
  bhttp::async_write(stream_, *writing_,
                     beast::bind_front_handler(&HttpSession::OnWrite, shared_from_this(), keep_alive));
}

// For requests that failed to parse. The fields reset here would otherwise still describe the
// previous request on this connection, and a stale HEAD flag would strip the error's body.
void HttpSession::SendAndClose(Response r) {
  request_keep_alive_ = false;
  head_request_ = false;
  started_ = std::chrono::steady_clock::now();
  log_line_ = "(unread request)";
  Send(std::move(r));
}

void HttpSession::OnWrite(bool keep_alive, beast::error_code ec, size_t) {
  writing_.reset();
  if (ec) return Close();
  if (!keep_alive) return Linger();
  Read();
}

void HttpSession::Close() {
  // After a hand-off the stream belongs to the streaming handler.
  if (handed_off_) return;
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  stream_.close();
}

// Ends the connection the polite way: our side first, then what the client
// still sends (the rest of a refused body) is read and dropped for a moment,
// so that closing does not reset the connection under the answer.
void HttpSession::Linger() {
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  // Set once and not renewed by DrainSome, so it bounds the whole drain.
  stream_.expires_after(std::chrono::seconds(1));
  lingered_ = 0;
  DrainSome();
}

void HttpSession::DrainSome() {
  // The bytes read are never committed to the buffer, so each round reuses the space and memory
  // does not grow.
  buffer_.clear();
  stream_.async_read_some(buffer_.prepare(16 * 1024),
                          [self = shared_from_this()](beast::error_code ec, size_t n) {
                            self->lingered_ += n;
                            // Stops a client that keeps sending: 64 full reads of 16 KiB make
                            // exactly 1 MiB and pass, the next one closes.
                            if (ec || self->lingered_ > (1u << 20)) return self->Close();
                            self->DrainSome();
                          });
}

}  // namespace serve::http
