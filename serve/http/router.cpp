/*
 * Keeps an ordered list of routes and finds the one for a method and path. Add cuts a pattern into
 * segments once; Find cuts the path the same way and tries the routes in the order they were
 * added, so the first match wins. When only the method differs, Find collects the verbs the path
 * does have. A Match points into the route list, so no route may be added while one is in use.
 */
#include "serve/http/router.h"

namespace serve::http {
namespace {

// The parts are views into `path`, which must outlive them. "/" gives one empty part and "/a/"
// gives "a" and "", so a trailing slash makes a different path.
std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> parts;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (true) {
    size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return parts;
}

bool IsCapture(std::string_view seg) { return seg.size() > 2 && seg.front() == '{' && seg.back() == '}'; }
bool IsRest(std::string_view seg) { return IsCapture(seg) && seg[seg.size() - 2] == '*'; }

}  // namespace

void Router::Add(Verb verb, std::string_view pattern, Handler handler, RouteOptions options) {
  Route r{verb, {}, std::move(handler), options};
  for (std::string_view s : Split(pattern)) r.segments.emplace_back(s);
  routes_.push_back(std::move(r));
}

bool Router::Matches(const Route& r, const std::vector<std::string_view>& parts,
                     std::map<std::string, std::string>* params) {
  // Find reuses one map for all routes, and a route that failed halfway may have left captures in
  // it.
  params->clear();
  for (size_t i = 0; i < r.segments.size(); ++i) {
    const std::string& seg = r.segments[i];
    if (IsRest(seg)) {
      // With "/files/{p*}", "/files/a/b" gives p = "a/b", and "/files" still matches with p empty.
      std::string rest;
      for (size_t k = i; k < parts.size(); ++k) rest += (k > i ? "/" : "") + std::string(parts[k]);
      (*params)[seg.substr(1, seg.size() - 3)] = rest;
      return true;
    }
    if (i >= parts.size()) return false;
    if (IsCapture(seg)) {
      if (parts[i].empty()) return false;
      (*params)[seg.substr(1, seg.size() - 2)] = std::string(parts[i]);
    } else if (seg != parts[i]) {
      return false;
    }
  }
  // Refuses a path with more segments than the pattern.
  return r.segments.size() == parts.size();
}

Router::Match Router::Find(Verb verb, std::string_view path) const {
  // HEAD reaches the route GET would reach, when that route takes it.
  if (verb == Verb::head) {
    Match get = Find(Verb::get, path);
    if (get.handler && get.options->head) return get;
  }
  Match m;
  auto parts = Split(path);
  std::map<std::string, std::string> params;
  const Route* get_route = nullptr;  // the first GET route of the path
  for (const Route& r : routes_) {
    if (!Matches(r, parts, &params)) continue;
    if (r.verb == verb) {
      m.handler = &r.handler;
      m.options = &r.options;
      m.params = std::move(params);
      m.allowed.clear();
      return m;
    }
    m.allowed.push_back(r.verb);
    if (r.verb == Verb::get && !get_route) get_route = &r;
  }
  if (get_route && get_route->options.head) m.allowed.push_back(Verb::head);
  return m;
}

}  // namespace serve::http
