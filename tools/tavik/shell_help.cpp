/*
 * Prints the statement summary and the member listing, and decides which member names count as
 * secret. PrintMembers filters control::MemberTable() by name, sorts pointers to the hits and has
 * Describe turn each into text, with TypeName supplying the type words. Nothing here keeps state
 * between calls, so they may come in any order.
 */
#include "shell_help.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "control/member_table.h"

namespace shell {
namespace {

const char* TypeName(control::ParamType t) {
  switch (t) {
    case control::ParamType::kLong:
      return "LONG";
    case control::ParamType::kShort:
      return "SHORT";
    case control::ParamType::kBool:
      return "BOOL";
    case control::ParamType::kBstr:
      return "BSTR";
    case control::ParamType::kDouble:
      return "DOUBLE";
    case control::ParamType::kVariant:
      return "VARIANT";
  }
  return "?";
}

// Sorts the parameters into three groups, then joins them by kind. kRetval is tested first, so a
// return value is not listed as an out, and a parameter flagged both in and out counts as in.
std::string Describe(const control::Member& m) {
  std::string ins, outs, ret;
  for (const control::Param& p : m.params) {
    const std::string one = std::string(TypeName(p.type)) + " " + p.name;
    if (p.dir & control::kRetval)
      ret = TypeName(p.type);
    else if (p.dir & control::kIn)
      ins += (ins.empty() ? "" : ", ") + one;
    else
      outs += (outs.empty() ? "" : ", ") + one;
  }
  std::string line;
  switch (m.kind) {
    case control::Kind::kGet:
      line = "get" + (ins.empty() ? "" : " (" + ins + ")") + " -> " + ret;
      break;
    case control::Kind::kPut:
      line = "put = " + ins;
      break;
    case control::Kind::kMethod:
      line = "method (" + ins + ")" + (ret.empty() ? "" : " -> " + ret);
      break;
  }
  if (!outs.empty()) line += "; out " + outs;
  return line;
}

}  // namespace

void PrintHelp(std::FILE* out) {
  std::fputs(
      "Statements, one a line, run as they are entered:\n"
      "  Name                  get a property, or call a method without in-parameters\n"
      "  Name = VALUE          put a property (Password = alone asks for it unseen)\n"
      "  Name ARG ...          call a method with its in-parameters in order; also an\n"
      "                        indexed get (Attachments 0)\n"
      "  Name ARG ... = VALUE  indexed put\n"
      "  sleep MS              pause; posted messages go on printing\n"
      "  wait-message MSG MS   pause until message MSG (e.g. 1026) arrives, at most MS\n"
      "  save-picture \"FILE\"   write the last received picture's bytes to FILE\n"
      "  members [PATTERN]     list the members (PATTERN: Get*, *Port, or part of a name)\n"
      "  help                  this text\n"
      "  quit, exit, Ctrl-D    leave\n"
      "Literals: 42, -7, 0x1F, 2.5, \"text\" (escapes \\\" \\\\ \\r \\n), null, true, false.\n"
      "Start with: RemoteHost = \"127.0.0.1:8481\", UserName = \"admin\", Password =\n",
      out);
}

void PrintMembers(std::FILE* out, const std::string& pattern) {
  std::string glob = pattern;
  // A pattern of spaces alone is erased whole here, since the search gives npos; on the next line
  // npos + 1 wraps to 0, which is still a valid position.
  glob.erase(0, glob.find_first_not_of(' '));
  glob.erase(glob.find_last_not_of(' ') + 1);
  // Without a wildcard the text may match anywhere: remotep becomes *remotep* and finds
  // RemotePort. An empty pattern becomes ** and lists the whole table.
  if (glob.find_first_of("*?[") == std::string::npos) glob = "*" + glob + "*";
  std::vector<const control::Member*> hits;
  for (const control::Member& m : control::MemberTable())
    if (fnmatch(glob.c_str(), m.name, FNM_CASEFOLD) == 0) hits.push_back(&m);
  // Stable, so the get and put of one property keep their table order. The string_view makes <
  // compare characters, not pointers.
  std::stable_sort(hits.begin(), hits.end(), [](const control::Member* a, const control::Member* b) {
    return std::string_view(a->name) < b->name;
  });
  if (hits.empty()) std::fprintf(out, "no member matches '%s'\n", pattern.c_str());
  for (const control::Member* m : hits) std::fprintf(out, "  %-26s %s\n", m->name, Describe(*m).c_str());
}

bool IsSecretMember(std::string_view name) {
  std::string lower(name);
  // The unsigned char parameter matters: tolower is undefined for negative char values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("password") != std::string::npos || lower.find("pwd") != std::string::npos ||
         lower == "deviceserialno";
}

}  // namespace shell
