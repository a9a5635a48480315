/*
 * Copies a session's connection settings into a plain Target, derives targets at other ports from
 * it and names the end a route reaches.
 */
#include "transport/target.h"

namespace transport {

Target Target::Of(const session::Connection& c) {
  Target t;
  t.host = c.m_sHostName.get();
  t.port = c.RemotePort.load();
  // Any ProxyFlag value other than 1 means a direct connection.
  t.use_proxy = c.ProxyFlag.load() == 1;
  t.proxy_server = c.ProxyServer.get();
  t.proxy_port = c.ProxyPort.load();
  t.connect_timeout_s = c.m_lConnectTimeout.load();
  t.timeout_s = c.Timeout.load();
  return t;
}

Target Target::AtPort(int32_t camera_port) const {
  Target t = *this;
  t.port = camera_port;
  return t;
}

std::string PeerOf(const Target& t, Route r) {
  return r == Route::kProxy ? t.proxy_server + ":" + std::to_string(t.proxy_port)
                            : t.host + ":" + std::to_string(t.port);
}

}  // namespace transport
