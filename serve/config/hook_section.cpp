// [[hook]]: web addresses that get the events as JSON.
#include "serve/config/sections.h"

namespace serve {
namespace {

// The accepted spellings for `events`; the message in ParseHookSection lists them by hand, so a
// new kind has to be added there too.
constexpr const char* kKinds[] = {"connection", "motion", "recording", "input"};

}  // namespace

void ParseHookSection(TableReader& root, Config& config) {
  const toml::array* hooks = root.ArrayOfTables("hook");
  if (!hooks) return;
  for (size_t i = 0; i < hooks->size(); ++i) {
    // Messages count from 1, so the first table is "hook[1]". The dereference relies on
    // ArrayOfTables returning an array that holds tables only.
    TableReader t(*hooks->at(i).as_table(), "hook[" + std::to_string(i + 1) + "]", root.context());
    hooks::HookSettings h;
    auto url = t.String("url");
    // Fail throws, which is why url can be dereferenced right after it.
    if (!url) t.Fail("", "a hook needs a url");
    // rfind with position 0 is a prefix test: it matches at the start or not at all.
    if (url->rfind("http://", 0) != 0 && url->rfind("https://", 0) != 0)
      t.Fail("url", "must start with http:// or https://");
    if (url->find_first_of(" \r\n\t") != std::string::npos)
      t.Fail("url", "must not hold spaces or line breaks");
    h.url = *url;
    if (const toml::node* events = t.Node("events")) {
      const toml::array* list = events->as_array();
      if (!list) t.Fail("events", "must be a list of event kinds");
      for (const toml::node& n : *list) {
        bool known = false;
        // is_string() has to come first, since as_string() gives null for a node of another type,
        // such as the 3 in events = ["motion", 3].
        for (const char* k : kKinds) known = known || (n.is_string() && n.as_string()->get() == k);
        if (!known) t.Fail("events", "kinds are \"connection\", \"motion\", \"recording\" and \"input\"");
        h.events.push_back(n.as_string()->get());
      }
    }
    if (auto v = t.Integer("timeout_seconds", 1, 300)) h.timeout = std::chrono::seconds(*v);
    t.Set("retries", h.retries, 0, 10);
    t.Set("ca_file", h.ca_file);
    // Comes after the last read, because a key that has not been asked for by now counts as
    // unknown.
    t.Finish();
    config.hooks.push_back(std::move(h));
  }
}

}  // namespace serve
