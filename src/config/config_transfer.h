// GetConfig / SetConfig: the configuration block between the camera and the
// session's image, over HTTP ("/CONFIG.CGI", TCPMode 1 and 2) or in eight
// datagrams of 1024 bytes (TCPMode 0).
//
// Chunk answers are taken only from the camera's address (datagrams from any
// other sender are passed over within the same wait).
//
// Both run on the caller's (host) thread and block it. They write ErrCode in
// `conn` as the operation's outcome table says, and return the member's pVal.
// While TCPMode is 99 they wait a bounded time (session::WaitForSettledMode)
// and, if it stays 99, fail as "connect failed" without sending anything.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "state/config_state.h"
#include "state/connection_state.h"

namespace config {

// ErrCode values of the datagram transfer besides the shared ones
// (transport/err_code.h).
inline constexpr int32_t kErrChunkRefused = 16;
inline constexpr int32_t kErrChunkChecksum = 17;

inline constexpr size_t kChunkSize = 1024;
inline constexpr size_t kChunkCount = 8;
inline constexpr size_t kChunkDatagramSize = 18 + 2 + kChunkSize;  // header, checksum, data
inline constexpr uint16_t kCommandReadChunk = 11;
inline constexpr uint16_t kCommandWriteChunk = 12;
inline constexpr int kChunkAttempts = 3;

// -1 when the block was read and (except for TCPMode 2) its checksum holds,
// 0 otherwise. A block read with a wrong checksum still replaces the image.
// `datagram_port` is the camera's datagram port (62976 outside tests).
int32_t GetConfig(session::Connection& conn, session::Credentials& cred, session::ConfigImage& image,
                  uint16_t datagram_port);

// Over HTTP -1 or 0; by datagram -1 or the outcome code (0, 12, 14, 15, 16).
// lMode and lChange reach the camera only in chunk 7 of the datagram form.
int32_t SetConfig(session::Connection& conn, session::Credentials& cred, session::ConfigImage& image,
                  int32_t lMode, int32_t lChange, uint16_t datagram_port);

// The 8192-byte block SetConfig sends: for TCPMode 2 the older block
// (converted from the image first) and zeros, otherwise the image, zeros, and
// the block checksum, which is also stamped into the image.
std::vector<uint8_t> PrepareBlockToSend(session::ConfigImage& image, int32_t tcp_mode);

// Datagrams of the transfer (no socket): the 18-byte read request and the
// 1044-byte write request of chunk `n` of `block`.
std::vector<uint8_t> ReadChunkRequest(uint16_t n, const std::array<uint8_t, 6>& mac,
                                      const std::array<uint8_t, 4>& host_ip);
std::vector<uint8_t> WriteChunkRequest(uint16_t n, std::span<const uint8_t> block,
                                       const std::array<uint8_t, 6>& mac,
                                       const std::array<uint8_t, 4>& host_ip, int32_t lMode, int32_t lChange);

}  // namespace config
