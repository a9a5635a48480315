// What the interactive shell tells a person: the statements (help) and the
// control's members with their kinds and parameters (members [PATTERN]).
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace shell {

void PrintHelp(std::FILE* out);

// Every member whose name matches PATTERN (a shell pattern such as "Get*",
// or a part of the name; case is ignored), one line per get, put or method.
void PrintMembers(std::FILE* out, const std::string& pattern);

// Members whose value is a password or credential: the shell masks what is
// typed for them and keeps such lines out of the history.
bool IsSecretMember(std::string_view name);

}  // namespace shell
