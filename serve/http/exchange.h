// One request being answered. A handler gets it on the connection's HTTP
// thread and answers once with Reply — at once, or later from any thread
// (member calls answer from their camera's worker). A streaming handler
// instead takes the connection over with TakeStream. An exchange dropped
// without either answers 500.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "serve/http/target.h"
#include "serve/http/types.h"

namespace serve::http {

class HttpSession;

// The connection, handed to a streaming handler. `slot` holds the
// connection's place under the server's cap for as long as it lives.
struct StreamHandoff {
  beast::tcp_stream stream;
  std::shared_ptr<void> slot;
  std::string remote;
};

class Exchange {
 public:
  Exchange(std::shared_ptr<HttpSession> session, Request request, Target target,
           std::map<std::string, std::string> params, std::string user);
  ~Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  const Request& request() const { return request_; }
  const Target& target() const { return target_; }
  // A route capture ("{id}"); empty when the route has none of that name.
  const std::string& param(const std::string& name) const;
  // A query parameter, or null.
  const std::string* query(const std::string& name) const;
  const std::string& user() const { return user_; }
  // A HEAD reached this GET route: Reply drops the body by itself; a
  // streaming handler answers with ReplyHead instead of streaming.
  bool head() const { return request_.method() == Verb::head; }
  const std::string& remote() const { return remote_; }
  // The connection's strand: work that must come back to the connection
  // (and let it go there) is posted here.
  const asio::any_io_executor& executor() const { return executor_; }

  // Thread-safe; the first call answers, later ones are ignored. The
  // exchange lets go of its connection here: the connection ends, if it
  // ends, on its own strand rather than on the replying thread.
  void Reply(Response response);
  // On the HTTP thread, inside the handler; the connection reads no more
  // requests afterwards.
  StreamHandoff TakeStream();
  // On the HTTP thread, inside the handler: writes `head_text` (a stream's
  // status line and fields, as HeadText makes them) and ends the connection.
  void ReplyHead(std::string head_text);

 private:
  std::shared_ptr<HttpSession> session_;
  Request request_;
  Target target_;
  std::map<std::string, std::string> params_;
  std::string user_;
  std::string remote_;
  asio::any_io_executor executor_;
  std::atomic<bool> answered_{false};
};

}  // namespace serve::http
