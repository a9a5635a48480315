/*
 * Wraps libsodium's password hashing, with each entry point starting the library before it hashes.
 */
#include "serve/auth/password_hash.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace serve::auth {

void EnsureSodium() {
  static std::once_flag once;
  // When the start throws, call_once leaves the flag unset, so the next call tries again.
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  });
}

std::string HashPassword(std::string_view password) {
  EnsureSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("not enough memory to hash the password");
  return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
  EnsureSodium();
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void VerifyDummy(std::string_view password) {
  // Hashed on the first call and kept, so later calls pay for one verification, as a known name
  // does.
  static const std::string dummy = HashPassword("tavik: no such user");
  VerifyPassword(dummy, password);
}

}  // namespace serve::auth
