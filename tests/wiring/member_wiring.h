// The member-wiring tables: each row calls one member through the member
// table (control::Invoke, as a script host does) and says which session
// fields the call may change, to what, and what its out-parameters hold.
// A session starts with every field of the registry below at a value of its
// own, so a member that reads or writes the wrong field gives a wrong value
// or a wrong change.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "control/gif89a3.h"
#include "control/member_table.h"
#include "platform/com/variant.h"

namespace wiring {

// In-arguments.
com::Variant Long(int32_t v);
com::Variant Short(int16_t v);
com::Variant Bool(bool v);
com::Variant Text(std::string_view v);

// A value as text: a number in decimal (a boolean as -1 or 0), a string as
// its 8-bit text, "<null>" for a null string, "<vt N>" for anything else.
std::string ValueText(const VARIANT& v);

// The session fields the members reach, by their C++ path ("conn.RemotePort").
// Numbers read as decimal, texts as they are, byte arrays as dotted decimal.
std::map<std::string, std::string> Snapshot(CGif89a3& c);
// Gives field k of the registry the value 100 + k (a text "t100", bytes
// 100, 101, ...), so no two fields hold the same value.
void SetSentinels(CGif89a3& c);

struct Row {
  const char* member;
  control::Kind kind;
  std::vector<com::Variant> args = {};
  // Fields the call changes and their text after it ("*": any); every other
  // field of the registry must stay as it was.
  std::vector<std::pair<std::string, std::string>> changes = {};
  // The out-parameters in order: a literal text, "@field" for that field's
  // text before the call, or "*" for any value.
  std::vector<std::string> outs = {};
  HRESULT hr = S_OK;
};

// Calls the row's member on c and checks its outcome.
void ExpectRow(CGif89a3& c, const Row& row);

// The members each wiring table covers, for the check that every member is
// in one of them.
struct MemberRef {
  std::string name;
  control::Kind kind;
};
std::vector<MemberRef> StateTableMembers();
std::vector<MemberRef> DerivedTableMembers();
std::vector<MemberRef> CameraTableMembers();
std::vector<MemberRef> Family4xxTableMembers();
std::vector<MemberRef> StreamAndMailMembers();
std::vector<MemberRef> LanTableMembers();
std::vector<MemberRef> MembersOf(const std::vector<Row>& rows);

}  // namespace wiring
