// net::SocketClient: the blocking IPv4 stream client that every camera
// connection uses (the request exchange, the picture stream, the real-time
// connection of TCP-mode cameras, the 4XX frames).
//
// Contracts the callers rely on:
//  - Connect resolves a name through net::ResolveIPv4 (the system's host
//    lookup, first IPv4 address); it gives up after the time-out in seconds (a negative
//    time-out leaves the wait to the system). After connecting the socket is
//    blocking, and every single read or write gives up after 30 000 ms.
//  - Waits are done in poll(); nothing spins.
//  - Close shuts the connection down both ways and closes it; it is harmless
//    on a client that holds no connection. Destroying the client closes it.
//
// Threads: a client is used by one thread at a time (IsConnected and Handle
// may be asked from another). A client shared between
// threads (the session's real-time connection) is guarded by its owner.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/resolver.h"  // SetNameResolver: the lookup Connect uses

namespace net {

// Why the last Connect failed, for callers that name the cause.
struct ConnectError {
  enum Kind {
    kNone,
    kBadPort,
    kUnresolved,  // the name did not resolve (or the text was not usable)
    kRefused,     // the peer refused (ECONNREFUSED)
    kTimedOut,    // no connection within the time-out
    kCancelled,   // the cancel descriptor became readable
    kOther,       // any other failure; os_error says which
  } kind = kNone;
  int os_error = 0;  // errno where one applies
};

class SocketClient {
 public:
  static constexpr int kIoTimeoutMs = 30000;  // one read or write at most
  static constexpr int kMaxExactReads = 151;  // reads of one ReceiveExact

  SocketClient() = default;
  ~SocketClient();
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  // 0 on success; non-zero when the name does not resolve, the peer refuses
  // or the time-out passes. Any connection already held is closed first.
  // When cancel_fd is given (>= 0), the connect also gives up as soon as that
  // descriptor becomes readable (a stream thread asked to stop).
  int Connect(int port, std::string_view address, int timeout_s, int cancel_fd = -1);
  // Why the last Connect of this client failed (kNone after a success).
  ConnectError last_connect_error() const { return connect_error_; }

  // Reads and drops whatever has already arrived, 256 bytes at a time.
  void ClearReceiveBuffer();

  // Sends the text; the count sent, or -1 on failure.
  int Send(std::string_view text);
  // Sends until all is sent or a send sends nothing; the count sent.
  size_t SendBlock(const void* data, size_t count);

  // "Until quiet": waits up to first_wait_s seconds for the first byte, then
  // reads until `size` bytes are in hand, a read fails, the peer has closed
  // (three empty reads 100 ms apart), or more than idle_limit x 100 ms have
  // passed since data was last seen waiting. The count received (0: none).
  size_t ReceiveUntilQuiet(uint8_t* buf, size_t size, int idle_limit_100ms, int first_wait_s);

  // "Exact": reads until `count` bytes are in hand, at most kMaxExactReads
  // reads; before each read waits up to wait_s seconds (when above 0) and
  // stops if nothing comes; stops on an error or when the peer has closed.
  size_t ReceiveExact(uint8_t* buf, size_t count, int wait_s);

  // Waits up to wait_s seconds (when above 0), then one read: the count read,
  // 0 on time-out or a closed connection, -1 on error.
  int ReceiveOnce(uint8_t* buf, size_t size, int wait_s);

  // True when a read would not block: data, or the peer's close, is waiting.
  bool IsDataWaiting() const;
  // Waits up to timeout_ms for IsDataWaiting(); its result.
  bool WaitForData(int timeout_ms) const { return WaitReadable(timeout_ms); }
  // True while a connection is open and usable: not closed by the peer, no
  // error pending.
  bool IsConnected() const;
  int Handle() const { return fd_.load(); }
  void Close();
  // Closes after the last words sent: shuts the sending side, then reads and
  // drops what the peer still sends until it closes (at most wait_ms), so
  // that closing with its data unread does not reset the connection while
  // the peer is still to read ours.
  void CloseAfterLastWords(int wait_ms);

  // True when the text is a dotted IPv4 address ("a.b.c.d").
  static bool IsAddress(std::string_view text);
  // The first IPv4 address of the name as dotted text into out (size bytes,
  // 64 by the callers' convention). False leaves out untouched.
  static bool AddressFromName(std::string_view name, char* out, size_t size);

 private:
  // Waits up to timeout_ms (0: just looks) for the socket to become readable.
  bool WaitReadable(int timeout_ms) const;

  // Atomic so that a connection test from another thread (IsImageConnected
  // while the stream thread reconnects) reads a whole handle.
  std::atomic<int> fd_{-1};
  ConnectError connect_error_;
};

}  // namespace net
