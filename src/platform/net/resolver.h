// Name lookup for the sockets: a dotted IPv4 text is taken as it is; a name
// goes to the resolver, which is the system's host lookup (first IPv4
// address) unless a test has put a stand-in in its place.
#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace net {

// Looks a host name up (never called for dotted addresses): true with the
// IPv4 address in network byte order. Null (the default): the system's host
// lookup. Tests install one so that no name query leaves the machine; they
// install it before the lookups it serves start.
using NameResolver = bool (*)(const std::string& name, uint32_t* address);
void SetNameResolver(NameResolver resolver);

// The dotted text, or the resolver's answer for a name. False for an empty
// text, a text holding a zero byte, or a name that does not resolve.
bool ResolveIPv4(std::string_view name, in_addr* out);

}  // namespace net
