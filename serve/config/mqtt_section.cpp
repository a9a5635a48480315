// [mqtt]: the broker that carries the cameras' events and commands.
#include "serve/config/host_port.h"
#include "serve/config/sections.h"

namespace serve {
namespace {

// Topic levels: no wildcards, no empty level at either end.
bool ValidPrefix(const std::string& p) {
  // The empty test comes first, as front() and back() need at least one character. "home/cams"
  // passes; "a/#", "/a" and "a/" do not.
  return !p.empty() && p.size() <= 128 && p.find_first_of("+#") == std::string::npos && p.front() != '/' &&
         p.back() != '/';
}

}  // namespace

void ParseMqttSection(TableReader& root, Config& config) {
  const toml::table* table = SubTable(root, "mqtt");
  if (!table) return;
  TableReader t(*table, "mqtt", root.context());
  mqtt::MqttSettings& m = config.mqtt;
  auto host = t.String("host");
  if (!host || host->empty()) t.Fail("", "[mqtt] needs the broker's host");
  std::string why;
  if (!ParseHostPort(*host, &why)) t.Fail("host", why);
  m.host = *host;
  // Set leaves its target alone when the key is absent, so this is the default for tls.
  m.tls = false;
  t.Set("tls", m.tls);
  // tls has to be known by now, since it picks the default port: 8883 with TLS, 1883 without. A
  // port in the file then replaces it.
  m.port = m.tls ? 8883 : 1883;
  t.Set("port", m.port, 1, 65535);
  t.Set("user", m.user);
  m.password = ReadSecret(t, "[mqtt]");
  if (!m.password.empty() && m.user.empty()) t.Fail("user", "a password needs a user");
  t.Set("topic_prefix", m.topic_prefix);
  // Checked after Set, so the built-in prefix passes through the same test as one from the file.
  if (!ValidPrefix(m.topic_prefix))
    t.Fail("topic_prefix", "must be topic levels without '+', '#' or an empty end");
  t.Set("discovery_prefix", m.discovery_prefix);
  if (!m.discovery_prefix.empty() && !ValidPrefix(m.discovery_prefix))
    t.Fail("discovery_prefix", "must be topic levels without '+', '#' or an empty end (\"\": no discovery)");
  t.Set("client_id", m.client_id);
  t.Set("keepalive_seconds", m.keepalive_seconds, 5, 3600);
  t.Set("ca_file", m.ca_file);
  t.Set("cert_file", m.cert_file);
  t.Set("key_file", m.key_file);
  // A key_file alone is not named here because the next check refuses it for lack of its
  // cert_file.
  if (!m.tls && (!m.ca_file.empty() || !m.cert_file.empty()))
    t.Fail("tls", "ca_file and cert_file go with tls = true");
  // The two sides differ exactly when one of the files is given without the other.
  if (m.cert_file.empty() != m.key_file.empty()) t.Fail("key_file", "cert_file and key_file go together");
  if (!m.tls && !m.password.empty())
    t.Warn("tls", "the broker login goes in plain text; tls = true keeps it off the wire");
  t.Finish();
}

}  // namespace serve
