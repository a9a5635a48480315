// Web user passwords, stored only as argon2id hashes (libsodium's
// crypto_pwhash_str: the salt and the cost are part of the text).
// A check takes tens of milliseconds and 64 MiB on purpose: call it off the
// HTTP threads (auth/verifier.h).
#pragma once
#include <string>
#include <string_view>

namespace serve::auth {

// Initialises libsodium once; every function here calls it.
void EnsureSodium();

// Throws std::runtime_error when the memory for hashing cannot be had.
std::string HashPassword(std::string_view password);
// False for a wrong password and for a text that is no hash of ours.
bool VerifyPassword(const std::string& hash, std::string_view password);
// Runs a check against a fixed hash so that an unknown user name costs as
// long as a known one.
void VerifyDummy(std::string_view password);

}  // namespace serve::auth
