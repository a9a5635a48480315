// Routes by method and path pattern: literal segments, "{name}" for one
// segment, and a final "{name*}" for the rest of the path.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "serve/http/types.h"

namespace serve::http {

class Exchange;
using Handler = std::function<void(const std::shared_ptr<Exchange>&)>;

struct RouteOptions {
  bool public_route = false;  // answered without a login
  // A GET route that HEAD also reaches: the handler runs as for GET and the
  // answer goes out without its body. Only for GETs without side effects on
  // a camera (a member's getter may send to the network).
  bool head = false;
};

class Router {
 public:
  void Add(Verb verb, std::string_view pattern, Handler handler, RouteOptions options = {});

  struct Match {
    const Handler* handler = nullptr;  // null: no route for this method and path
    const RouteOptions* options = nullptr;
    std::map<std::string, std::string> params;
    std::vector<Verb> allowed;  // methods the path has, when handler is null
  };
  Match Find(Verb verb, std::string_view path) const;

 private:
  struct Route {
    Verb verb;
    std::vector<std::string> segments;
    Handler handler;
    RouteOptions options;
  };
  static bool Matches(const Route& r, const std::vector<std::string_view>& parts,
                      std::map<std::string, std::string>* params);
  std::vector<Route> routes_;
};

}  // namespace serve::http
