/*
 * Moves the whole configuration block between a camera and the session's image. GetConfig and
 * SetConfig wait until TCPMode has settled, then hand mode 0 to the datagram functions and the
 * other modes to the HTTP ones. The datagram functions work chunk by chunk in order and repeat a
 * chunk that fails, while the HTTP ones move the block in a single exchange. Reading collects the
 * data in a local buffer and touches the image only when enough has arrived, so a transfer that
 * breaks off leaves the image as it was. Failures leave their cause in conn.last_failure.
 */
#include "config/config_transfer.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "camera/exchange.h"
#include "codec/block_codec.h"
#include "codec/config_layout.h"
#include "codec/datagram_header.h"
#include "codec/old_block.h"
#include "platform/net/datagram_socket.h"
#include "platform/net/socket_client.h"
#include "state/mode_wait.h"
#include "transport/connect.h"
#include "transport/exchange.h"
#include "transport/failures.h"

namespace config {

namespace {

// Success is -1, so a failing path returns 0 or an error code and callers must not test for
// nonzero.
constexpr int32_t kResultDone = -1;
constexpr int32_t kModeDatagram = 0;
constexpr int32_t kModeOldBlock = 2;
constexpr int kGetConfigExtraConnect = 5;
constexpr size_t kFirstPartSize = 1024;
constexpr size_t kAnswerBuffer = 1024;
// Length up to the end of the 6-byte MAC; a shorter datagram must not reach BelongsTo.
constexpr size_t kMacMatchBytes = discovery::hdr::kMac + 6;  // what the belong-test needs

using Mac = std::array<uint8_t, 6>;

// Fills the header fields that both commands share. The chunk number travels as seq, which
// BelongsTo later compares with the one in the answer.
discovery::Header ChunkHeader(uint16_t n, uint16_t command, const Mac& mac,
                              const std::array<uint8_t, 4>& ip) {
  discovery::Header h;
  h.seq = n;
  h.command = command;
  h.mac = mac;
  h.address = ip;
  return h;
}

// Whether a received datagram names the chunk and the camera asked. It needs
// the first 12 bytes; shorter datagrams are judged by the caller.
bool BelongsTo(std::span<const uint8_t> answer, uint16_t n, const Mac& mac) {
  discovery::DatagramView v(answer);
  return v.Seq() == n && v.MacAddress() == mac;
}

// Sets only ErrCode, so the cause has to be noted in last_failure before this is called.
int32_t FailConnect(session::Connection& conn) {
  conn.ErrCode = transport::kErrConnectFailed;
  return 0;
}

session::Failure Foreign(std::string where) {
  return {session::Cause::kBadAnswer, std::move(where), "an answer for another request or camera"};
}

std::string Peer(const transport::Target& t) { return transport::PeerOf(t, transport::RouteOf(t)); }

// --- datagrams (TCPMode 0) ---

// The transfer's socket, on the session's clock; false (the cause noted)
// when it cannot be opened.
bool OpenTowardsCamera(session::Connection& conn, net::DatagramSocket& sock, const std::string& host,
                       uint16_t port) {
  sock.UseClock(*conn.clock);
  if (sock.Create(0, port, host) == 0) return true;
  conn.last_failure.Note(transport::DatagramSocketFailed(host, port, errno));
  return false;
}

// Fetches chunks 0 to 7 one after another. A chunk that gets no answer or fails its checksum is
// asked for again, but a failed send or an answer naming another chunk or camera ends the transfer
// at once.
int32_t ReadByDatagram(session::Connection& conn, session::ConfigImage& image, uint16_t port) {
  net::DatagramSocket sock;
  const std::string host = conn.m_sHostName.get();
  const std::string where = host + ":" + std::to_string(port);
  if (!OpenTowardsCamera(conn, sock, host, port)) return FailConnect(conn);
  const Mac mac = conn.m_byCameraMAC;
  // Loaded once, so a timeout changed during the transfer counts only from the next transfer on.
  const int wait_s = conn.m_nDatagramTimeout.load();
  std::vector<uint8_t> block(kBlockSize, 0);
  std::vector<uint8_t> answer(kChunkDatagramSize);
  for (uint16_t n = 0; n < kChunkCount; ++n) {
    std::vector<uint8_t> request = ReadChunkRequest(n, mac, conn.m_byHostIP);
    bool got_chunk = false;
    for (int attempt = 0; attempt < kChunkAttempts && !got_chunk; ++attempt) {
      int len = int(request.size());
      if (sock.Send(request.data(), len) != 0) {
        conn.ErrCode = transport::kErrSendFailed;
        conn.last_failure.Note(transport::FromErrno(session::Cause::kSendFailed, where, errno));
        return 0;
      }
      // len carries the room in the buffer into the call and the received length out of it, so it
      // must be set again before each receive.
      len = int(answer.size());
      int rc = sock.ReceiveFromTarget(answer.data(), len, wait_s);
      // Both 0 and 1 go on to the content checks; any other result counts as no answer and uses up
      // one attempt.
      if (rc != 0 && rc != 1) {
        conn.ErrCode = transport::kErrBadAnswer;
        conn.last_failure.Note(transport::NoDatagramAnswer(host, port, wait_s));
        continue;
      }
      std::span<const uint8_t> got(answer.data(), size_t(len));
      // A datagram too short to name its chunk and camera, or to carry the
      // whole chunk, cannot be checked: it counts as a broken chunk rather
      // than being judged on bytes that did not arrive.
      if (got.size() >= kMacMatchBytes && !BelongsTo(got, n, mac)) {
        conn.ErrCode = transport::kErrForeignAnswer;
        conn.last_failure.Note(Foreign(where));
        return 0;
      }
      // The size test must come first: the checksum in bytes 18 and 19 and the data from byte 20
      // on may be read only when all 1044 bytes arrived.
      if (got.size() < kChunkDatagramSize || !ChecksumHolds(GetU16(got, 18), got.subspan(20, kChunkSize))) {
        conn.ErrCode = kErrChunkChecksum;
        conn.last_failure.Note({session::Cause::kBadAnswer, where,
                                "configuration part " + std::to_string(n) + " fails its checksum"});
        continue;
      }
      // Chunk n lands at n * 1024, so chunk 7 fills bytes 7168 to 8191.
      std::copy_n(got.begin() + 20, kChunkSize, block.begin() + n * kChunkSize);
      conn.ErrCode = transport::kErrSuccess;
      conn.last_failure.Clear();  // a part that came on a later try
      got_chunk = true;
    }
    if (!got_chunk) return 0;  // ErrCode keeps 15 or 17
  }
  // Reached only with eight good chunks. The checksum is tested on the full block, since the image
  // takes just its first kImageSize bytes.
  std::copy_n(block.begin(), kImageSize, image.m_byConfig.begin());
  if (BlockChecksumHolds(block)) return kResultDone;
  conn.last_failure.Note({session::Cause::kBadAnswer, where, "the configuration fails its checksum"});
  return 0;
}

// Sends the chunks in order and moves on only after the camera answers with status 0. A missing
// answer or a refusal is tried again, up to three sends per chunk. Giving up at chunk 5 means that
// chunks 0 to 4 were already accepted; nothing here takes them back.
int32_t WriteByDatagram(session::Connection& conn, std::span<const uint8_t> block, int32_t lMode,
                        int32_t lChange, uint16_t port) {
  net::DatagramSocket sock;
  const std::string host = conn.m_sHostName.get();
  const std::string where = host + ":" + std::to_string(port);
  if (!OpenTowardsCamera(conn, sock, host, port)) return FailConnect(conn);
  const Mac mac = conn.m_byCameraMAC;
  const int wait_s = conn.m_nDatagramTimeout.load();
  // Room for a header alone, as the answer is judged by its chunk number, MAC and status.
  std::vector<uint8_t> answer(discovery::hdr::kSize);
  // Holds the code of the latest failed try: a refusal followed by two timeouts returns 15, not
  // 16.
  int32_t result = 0;
  for (uint16_t n = 0; n < kChunkCount; ++n) {
    std::vector<uint8_t> request = WriteChunkRequest(n, block, mac, conn.m_byHostIP, lMode, lChange);
    bool accepted = false;
    for (int attempt = 0; attempt < kChunkAttempts && !accepted; ++attempt) {
      int len = int(request.size());
      if (sock.Send(request.data(), len) != 0) {
        conn.ErrCode = transport::kErrSendFailed;
        conn.last_failure.Note(transport::FromErrno(session::Cause::kSendFailed, where, errno));
        // Here a failed send returns its own code, whereas an answer for another chunk or camera
        // returns 0 and leaves the reason in ErrCode.
        return transport::kErrSendFailed;
      }
      len = int(answer.size());
      int rc = sock.ReceiveFromTarget(answer.data(), len, wait_s);
      if (rc != 0 && rc != 1) {
        conn.ErrCode = transport::kErrBadAnswer;
        conn.last_failure.Note(transport::NoDatagramAnswer(host, port, wait_s));
        result = transport::kErrBadAnswer;
        continue;
      }
      std::span<const uint8_t> got(answer.data(), size_t(len));
      if (got.size() >= kMacMatchBytes && !BelongsTo(got, n, mac)) {
        conn.ErrCode = transport::kErrForeignAnswer;
        conn.last_failure.Note(Foreign(where));
        return 0;
      }
      // No readable status (too short) counts as a refusal.
      if (got.size() < discovery::hdr::kSize || discovery::DatagramView(got).Status() != 0) {
        conn.ErrCode = kErrChunkRefused;
        conn.last_failure.Note(
            transport::CameraFailed(where, "the camera refused configuration part " + std::to_string(n)));
        result = kErrChunkRefused;
        continue;
      }
      conn.ErrCode = transport::kErrSuccess;
      conn.last_failure.Clear();  // a part taken on a later try
      accepted = true;
    }
    if (!accepted) return result;  // 15 or 16, as ErrCode
  }
  return kResultDone;
}

// --- HTTP (TCPMode 1 and 2) ---

int32_t ReadByHttp(session::Connection& conn, session::Credentials& cred, session::ConfigImage& image) {
  // The answer is taken in two steps: Exchange brings the header with the first part, then
  // BodyByLength gathers the body into a buffer of its own.
  transport::Target target = transport::Target::Of(conn);
  camera::Request req;
  req.method = "GET";
  req.path = "/CONFIG.CGI";
  req.style = camera::Style::kExact;
  req.answer_size = kFirstPartSize + 1;  // 1024 bytes and the terminator
  req.wait_s = target.timeout_s;
  req.extra_connect_s = kGetConfigExtraConnect;
  transport::Answer answer = camera::Exchange(target, cred, req);
  if (!answer.answered()) {
    conn.ErrCode = transport::ErrCodeOf(answer.outcome());
    conn.last_failure.Note(answer.failure());
    return 0;
  }
  std::optional<size_t> length = answer.ContentLength();
  // The body is read by its declared length, so an answer without one is refused just like one
  // whose header is incomplete.
  if (!answer.HeaderEnd() || !answer.Contains("200") || !length) {
    conn.ErrCode = transport::kErrBadAnswer;
    conn.last_failure.Note(transport::UnexpectedAnswer(answer, Peer(target)));
    return 0;
  }
  // The body is read by its length, never past the block: a longer declared
  // length is received only up to 8192 bytes.
  std::vector<uint8_t> body(kBlockSize, 0);
  size_t got = answer.BodyByLength(body.data(), body.size(), target.timeout_s);
  answer.Close();

  // The mode decides how much must have arrived. Of a body of 4000 bytes, mode 2 takes the first
  // 1856, while mode 1 fails because it needs all 8192.
  const bool old_block = conn.TCPMode.load() == kModeOldBlock;
  const size_t needed = old_block ? kOldBlockSize : kBlockSize;
  // A body that ends before the block does (declared short, or cut off) is
  // a bad answer: the image is not filled with bytes that never came.
  if (got < needed) {
    conn.ErrCode = transport::kErrBadAnswer;
    conn.last_failure.Note(
        {session::Cause::kBadAnswer, Peer(target),
         "a configuration of " + std::to_string(got) + " bytes, " + std::to_string(needed) + " expected"});
    return 0;
  }
  if (old_block) {
    // The raw older block is kept beside the image because ImageToOldBlock later rewrites only the
    // shared fields in it; the other bytes go back to the camera as they were read. No checksum is
    // tested for this form.
    std::copy_n(body.begin(), kOldBlockSize, image.m_byConfigOld.begin());
    OldBlockToImage(image.m_byConfigOld, image.m_byConfig);
    return kResultDone;
  }
  std::copy_n(body.begin(), kImageSize, image.m_byConfig.begin());
  if (BlockChecksumHolds(body)) return kResultDone;
  conn.last_failure.Note({session::Cause::kBadAnswer, Peer(target), "the configuration fails its checksum"});
  return 0;
}

// The exchange carries requests of up to 1024 bytes; this POST carries the
// 8192-byte block. The head is the exchange's own (same request form,
// credential and cache) with the block's length; head and block then go out
// in one send.
int32_t WriteByHttp(session::Connection& conn, session::Credentials& cred, std::span<const uint8_t> block) {
  const transport::Target target = transport::Target::Of(conn);
  const transport::Route route = transport::RouteOf(target);
  // Held by unique_ptr because Transact takes the connection over; link is empty after the move
  // and must not be used again.
  auto link = std::make_unique<net::SocketClient>();
  if (transport::Connected c = transport::Connect(*link, target, route, target.connect_timeout_s); !c) {
    conn.last_failure.Note(std::move(c.failure));
    return FailConnect(conn);
  }

  std::string credential = camera::Credential(cred);
  std::optional<std::string> head =
      camera::BuildHead(target, cred.UserName.get(), credential, "POST", "/CONFIG.CGI", block.size());
  // A head that cannot be built counts as a failed send, although nothing has gone out yet.
  if (!head) {
    conn.ErrCode = transport::kErrSendFailed;
    conn.last_failure.Note(transport::RequestTooLong(Peer(target)));
    return 0;
  }
  std::vector<uint8_t> wire(head->begin(), head->end());
  wire.insert(wire.end(), block.begin(), block.end());
  transport::Answer answer = transport::Transact(
      std::move(link), transport::PeerOf(target, route), wire,
      transport::ReadPolicy::UntilQuiet(kAnswerBuffer, target.timeout_s * 10, target.connect_timeout_s));
  // The checks below need only what has already been received, so the connection is closed first
  // for all of them.
  answer.Close();
  if (!answer.answered()) {
    conn.ErrCode = answer.outcome() == transport::Outcome::kSendFailed ? transport::kErrSendFailed
                                                                       : transport::kErrBadAnswer;
    conn.last_failure.Note(answer.failure());
    return 0;
  }
  // The POST is confirmed by 204 (No Content), where the GET looks for 200.
  if (!answer.HeaderEnd() || !answer.Contains("204")) {
    conn.ErrCode = transport::kErrBadAnswer;
    conn.last_failure.Note(transport::UnexpectedAnswer(answer, Peer(target)));
    return 0;
  }
  return kResultDone;
}

}  // namespace

std::vector<uint8_t> ReadChunkRequest(uint16_t n, const Mac& mac, const std::array<uint8_t, 4>& host_ip) {
  return discovery::BuildDatagram(ChunkHeader(n, kCommandReadChunk, mac, host_ip));
}

// Puts the header in bytes 0 to 17, the checksum in 18 and 19 and the data in 20 to 1043. The
// block must hold at least (n + 1) * 1024 bytes, because subspan does not check its range.
std::vector<uint8_t> WriteChunkRequest(uint16_t n, std::span<const uint8_t> block, const Mac& mac,
                                       const std::array<uint8_t, 4>& host_ip, int32_t lMode,
                                       int32_t lChange) {
  std::vector<uint8_t> d(kChunkDatagramSize, 0);
  discovery::WriteHeader(d, ChunkHeader(n, kCommandWriteChunk, mac, host_ip));
  // Only the last chunk carries the two arguments. They lie inside the 18-byte header, so they are
  // set after WriteHeader. lMode 2 with lChange 300 gives d[16] = 2 and d[17] = 44 (300 & 0xFF);
  // an lMode other than 1 or 2 gives zeros.
  if (n == kChunkCount - 1) {
    d[16] = lMode == 1 ? 1 : lMode == 2 ? 2 : 0;
    d[17] = lMode == 2 ? uint8_t(lChange & 0xFF) : 0;
  }
  std::span<const uint8_t> data = block.subspan(size_t(n) * kChunkSize, kChunkSize);
  // The checksum covers the data alone, so the values in bytes 16 and 17 do not affect it.
  PutU16(d, 18, MakeChecksum(data));
  std::copy(data.begin(), data.end(), d.begin() + 20);
  return d;
}

std::vector<uint8_t> PrepareBlockToSend(session::ConfigImage& image, int32_t tcp_mode) {
  std::vector<uint8_t> block(kBlockSize, 0);
  if (tcp_mode == kModeOldBlock) {
    ImageToOldBlock(image.m_byConfig, image.m_byConfigOld);
    std::copy(image.m_byConfigOld.begin(), image.m_byConfigOld.end(), block.begin());
    return block;
  }
  std::copy(image.m_byConfig.begin(), image.m_byConfig.end(), block.begin());
  StampBlockChecksum(block);
  // The stamp lies in bytes 0 and 1; copying it back keeps the image equal to the start of the
  // block being sent.
  image.m_byConfig[0] = block[0];
  image.m_byConfig[1] = block[1];
  return block;
}

int32_t GetConfig(session::Connection& conn, session::Credentials& cred, session::ConfigImage& image,
                  uint16_t datagram_port) {
  // Clears what an earlier call noted, so that its cause is not reported for this one.
  conn.last_failure.Clear();
  if (!session::WaitForSettledMode(conn)) {
    transport::NoteUnsettled(conn);
    return FailConnect(conn);
  }
  // Mode 2 shares the HTTP path with mode 1; ReadByHttp tells the two block forms apart.
  if (conn.TCPMode.load() == kModeDatagram) return ReadByDatagram(conn, image, datagram_port);
  return ReadByHttp(conn, cred, image);
}

int32_t SetConfig(session::Connection& conn, session::Credentials& cred, session::ConfigImage& image,
                  int32_t lMode, int32_t lChange, uint16_t datagram_port) {
  conn.last_failure.Clear();
  // Runs before the wait, so the image receives its stamp or its rewritten older block even when
  // the call then fails without sending.
  std::vector<uint8_t> block = PrepareBlockToSend(image, conn.TCPMode.load());
  if (!session::WaitForSettledMode(conn)) {
    transport::NoteUnsettled(conn);
    return FailConnect(conn);
  }
  // The block was prepared for the mode seen before the wait; a mode that
  // settled during it decides the form, so prepare again for that mode.
  const int32_t mode = conn.TCPMode.load();
  // If the mode was 99 before the wait and is 2 now, the first block has the current layout and
  // must be replaced. For a change from 99 to 0 or 1 it already has the right form.
  if (mode == kModeOldBlock) block = PrepareBlockToSend(image, mode);
  if (mode == kModeDatagram) return WriteByDatagram(conn, block, lMode, lChange, datagram_port);
  return WriteByHttp(conn, cred, block);
}

}  // namespace config
