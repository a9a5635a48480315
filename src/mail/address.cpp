/*
 * Takes the mail settings apart into recipients, bare addresses, server and file names, working on
 * views of the input and copying the result at the end. SplitRecipients only separates items; it
 * is EnvelopeAddress that drops a display name and checks the characters, so an item has to go
 * through it before it is used in a command.
 */
#include "mail/address.h"

#include <charconv>

namespace mail {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string CutAtLineBreak(std::string_view text) {
  return std::string(text.substr(0, text.find_first_of("\r\n")));
}

std::vector<std::string> SplitRecipients(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    size_t end = text.find_first_of(",\r\n\t");
    std::string_view item = Trim(text.substr(0, end));
    if (!item.empty()) out.emplace_back(item);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::optional<std::string> EnvelopeAddress(std::string_view item) {
  std::string_view a = Trim(item);
  // The last '<' counts, so "A <b> <c@d>" gives "c@d"; text after the '>' is dropped.
  if (size_t open = a.rfind('<'); open != std::string_view::npos) {
    size_t close = a.find('>', open);
    if (close == std::string_view::npos) return std::nullopt;
    a = Trim(a.substr(open + 1, close - open - 1));
  }
  for (char c : a) {
    const auto b = static_cast<unsigned char>(c);
    // Comparing as unsigned lets bytes from 0x80 up pass; as negative signed chars they would fall
    // below the space.
    if (b <= ' ' || b == 0x7f || c == '<' || c == '>') return std::nullopt;
  }
  return std::string(a);
}

std::optional<ServerAddress> ParseServer(std::string_view text, int default_port) {
  std::string_view t = Trim(text);
  ServerAddress s;
  s.port = default_port;
  if (size_t colon = t.rfind(':'); colon != std::string_view::npos) {
    std::string_view p = t.substr(colon + 1);
    int port = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
    // The number must fill the whole rest: "host:25x" stops at the x and "host:" has no digits,
    // and both give no value rather than the default port.
    if (p.empty() || ec != std::errc() || end != p.data() + p.size()) return std::nullopt;
    s.port = port;
    t = t.substr(0, colon);
  }
  if (t.empty() || s.port < 1 || s.port > 65535) return std::nullopt;
  s.host = std::string(t);
  return s;
}

std::string AttachmentName(std::string_view path) {
  std::string_view name = path;
  if (size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return CutAtLineBreak(name);
}

}  // namespace mail
