// `tavik serve --hash-password`: reads a password on standard input (with
// the echo off and asked twice at a terminal) and prints its argon2id hash
// for a [[server.user]] password_hash.
#pragma once
#include <cstdio>

namespace serve {

int RunHashPassword(std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace serve
