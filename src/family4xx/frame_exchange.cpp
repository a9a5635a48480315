#include "family4xx/frame_exchange.h"

#include <chrono>
#include <memory>
#include <string_view>

#include "platform/net/socket_client.h"

namespace family4xx {

FrameTarget FrameTarget::Of(const session::Connection& c, const session::Family4xx& f) {
  FrameTarget t;
  t.host = c.m_sHostName.get();
  t.port = f.Qrb4xxIPort.load();
  t.use_proxy = c.ProxyFlag.load() == 1;
  t.proxy_server = c.ProxyServer.get();
  t.proxy_port = c.ProxyPort.load();
  t.connect_timeout_s = c.m_lConnectTimeout.load();
  return t;
}

FrameAnswer ExchangeFrame(const FrameTarget& target, const Frame& request) {
  auto link = std::make_unique<net::SocketClient>();
  int rc = target.use_proxy ? link->Connect(target.proxy_port, target.proxy_server, target.connect_timeout_s)
                            : link->Connect(target.port, target.host, target.connect_timeout_s);
  if (rc != 0) return {FrameOutcome::kConnectFailed, {}};

  std::string_view bytes(reinterpret_cast<const char*>(request.data()), request.size());
  if (link->Send(bytes) != static_cast<int>(request.size())) {
    link->Close();
    return {FrameOutcome::kSendFailed, {}};
  }

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(target.answer_wait_ms);
  Frame answer{};
  size_t got = 0;
  while (got < kFrameSize && got < AnswerBytesNeeded(Bytes(answer.data(), got))) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !link->WaitForData(static_cast<int>(left))) break;
    int n = link->ReceiveOnce(answer.data() + got, kFrameSize - got, 0);
    if (n <= 0) break;  // closed or failed
    got += static_cast<size_t>(n);
  }
  link->Close();

  auto data = AnswerData(Bytes(answer.data(), got));
  if (!data) return {FrameOutcome::kNoValidAnswer, {}};
  return {FrameOutcome::kAnswered, std::vector<uint8_t>(data->begin(), data->end())};
}

int32_t ErrCodeOf(FrameOutcome outcome) {
  switch (outcome) {
    case FrameOutcome::kConnectFailed:
      return 12;
    case FrameOutcome::kSendFailed:
      return 14;
    default:
      return -1;
  }
}

}  // namespace family4xx
