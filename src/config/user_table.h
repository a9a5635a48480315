// The camera's user table inside the configuration image, edited through the
// working list m_arUsers. The list is rebuilt only by CountUsers; deleting
// and adding rewrite the whole table from the list, accounts first and
// without gaps. Nothing here talks to the camera.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "state/config_state.h"

namespace config {

// Rebuilds m_arUsers from the 64 records (those whose first name byte is not
// zero, in order) and returns its size.
int16_t CountUsers(session::ConfigImage& image);

struct UserEntry {
  std::string name;      // up to 12 characters
  std::string password;  // up to 8 characters
  int16_t privilege;
};
// Entry `index` of the list; false when the index (compared unsigned, so a
// negative index is out of range) is not below the list size.
bool ReadUser(const session::ConfigImage& image, int16_t index, UserEntry* out);

// Removes entry `index` and writes the list back; false (nothing changed)
// when out of range.
bool DeleteUser(session::ConfigImage& image, int16_t index);

// Appends an account (name cut to 12 bytes, password to 8) and writes the
// list back; false (nothing changed) when the list already holds 64.
bool AddUser(session::ConfigImage& image, std::string_view name, std::string_view password,
             int16_t privilege);

// Record i of the table becomes list entry i; records from the list size up
// to 63 get zero name bytes (their password and privilege bytes stay).
void WriteUsersBack(session::ConfigImage& image);

}  // namespace config
