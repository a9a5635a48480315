/*
 * Maps the hash of each session token to its user and time of last use, all under one mutex.
 * Create hands out the token itself, and Find and Remove hash what they are given to reach the
 * entry. Expired entries go when they are looked up or when the next session is created.
 */
#include "serve/auth/session_store.h"

#include <sodium.h>

#include "serve/auth/password_hash.h"

namespace serve::auth {

SessionStore::SessionStore(std::chrono::seconds lifetime, Clock clock)
    : lifetime_(lifetime), clock_(std::move(clock)) {
  EnsureSodium();
}

// A plain unkeyed hash is enough here, because a token is 32 random bytes and cannot be guessed
// from a list as a password can.
std::string SessionStore::Key(std::string_view token) {
  unsigned char h[crypto_generichash_BYTES];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                     0);
  return std::string(reinterpret_cast<char*>(h), sizeof h);
}

std::string SessionStore::Create(const std::string& user) {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  // 32 bytes make 43 characters without padding, and the length macro adds one for the closing
  // NUL.
  char text[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string token = text;
  auto now = clock_();
  std::lock_guard<std::mutex> lock(mu_);
  // Expired sessions go first, so a live one is pushed out only when the table is full of live
  // ones.
  DropExpired(now);
  if (sessions_.size() >= kMaxSessions) {
    auto oldest = sessions_.begin();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
      if (it->second.last_used < oldest->second.last_used) oldest = it;
    sessions_.erase(oldest);
  }
  sessions_[Key(token)] = Entry{user, now};
  return token;
}

std::optional<std::string> SessionStore::Find(std::string_view token) {
  if (token.empty()) return std::nullopt;
  auto now = clock_();
  std::lock_guard<std::mutex> lock(mu_);
  auto it = sessions_.find(Key(token));
  if (it == sessions_.end()) return std::nullopt;
  // An entry idle for exactly the lifetime is still good, the same test as in DropExpired.
  if (now - it->second.last_used > lifetime_) {
    sessions_.erase(it);
    return std::nullopt;
  }
  it->second.last_used = now;
  return it->second.user;
}

void SessionStore::Remove(std::string_view token) {
  std::lock_guard<std::mutex> lock(mu_);
  sessions_.erase(Key(token));
}

// The caller holds mu_, which must not be locked again here.
void SessionStore::DropExpired(std::chrono::steady_clock::time_point now) {
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = now - it->second.last_used > lifetime_ ? sessions_.erase(it) : std::next(it);
}

}  // namespace serve::auth
