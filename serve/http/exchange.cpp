/*
 * Carries one request from its handler to its answer. Reply passes a response back to the session
 * on the connection's strand, while TakeStream and ReplyHead take the socket away from the
 * session. The answered_ flag is shared by these paths and the destructor.
 */
#include "serve/http/exchange.h"

#include "serve/http/http_session.h"
#include "serve/http/responses.h"

namespace serve::http {

// The remote address and executor are copied because Reply gives up session_ and TakeStream moves
// the stream out; both stay usable afterwards.
Exchange::Exchange(std::shared_ptr<HttpSession> session, Request request, Target target,
                   std::map<std::string, std::string> params, std::string user)
    : session_(std::move(session)),
      request_(std::move(request)),
      target_(std::move(target)),
      params_(std::move(params)),
      user_(std::move(user)),
      remote_(session_->remote_),
      executor_(session_->stream_.get_executor()) {}

Exchange::~Exchange() {
  if (!answered_) Reply(Error(Status::internal_server_error, "the request was dropped unanswered"));
}

const std::string& Exchange::param(const std::string& name) const {
  static const std::string empty;
  auto it = params_.find(name);
  return it == params_.end() ? empty : it->second;
}

const std::string* Exchange::query(const std::string& name) const {
  auto it = target_.query.find(name);
  return it == target_.query.end() ? nullptr : &it->second;
}

void Exchange::Reply(Response response) {
  // The atomic exchange lets exactly one of several racing threads go on.
  if (answered_.exchange(true)) return;
  std::shared_ptr<HttpSession> session = std::move(session_);
  // At shutdown the io_context is stopped and its handlers are being
  // destroyed: nothing can be written any more.
  if (session->io_.stopped()) return;
  asio::dispatch(executor_, [session = std::move(session), r = std::move(response)]() mutable {
    session->Send(std::move(r));
  });
}

StreamHandoff Exchange::TakeStream() {
  // Keeps the destructor from answering 500; handed_off_ likewise makes the session's Send and
  // Close do nothing.
  answered_ = true;
  session_->handed_off_ = true;
  return StreamHandoff{std::move(session_->stream_), session_->slot_, session_->remote_};
}

void Exchange::ReplyHead(std::string head_text) {
  struct Pending {
    StreamHandoff conn;
    std::string head;
  };
  // The write refers to p->head without copying it, so the handler's share of Pending keeps text
  // and stream alive until the write ends. Releasing it then closes the socket and frees the slot.
  auto p = std::make_shared<Pending>(Pending{TakeStream(), std::move(head_text)});
  p->conn.stream.expires_after(std::chrono::seconds(30));
  asio::async_write(p->conn.stream, asio::buffer(p->head), [p](beast::error_code, size_t) {
    beast::error_code ignored;
    p->conn.stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  });
}

}  // namespace serve::http
