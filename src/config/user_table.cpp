/*
 * Edits the user table by way of m_arUsers: CountUsers collects the occupied records, DeleteUser
 * and AddUser change that list, and WriteUsersBack copies it over the table. CountUsers has to run
 * first and again after the image changes by other means, because an edit based on an old list
 * overwrites the newer records.
 */
#include "config/user_table.h"

#include <algorithm>
#include <span>

#include "codec/block_codec.h"
#include "codec/config_layout.h"

namespace config {

namespace {
// The cast turns -1 into 65535, so one comparison covers both ends of the range.
bool InRange(const session::ConfigImage& image, int16_t index) {
  return uint16_t(index) < image.m_arUsers.size();
}
}  // namespace

int16_t CountUsers(session::ConfigImage& image) {
  image.m_arUsers.clear();
  for (size_t i = 0; i < kUserCount; ++i) {
    const uint8_t* rec = image.m_byConfig.data() + UserOffset(i);
    // Skipped records close the gaps, so a list index is not a record number: records 0, 1 and 5
    // become entries 0, 1 and 2.
    if (rec[0] == 0) continue;
    session::UserRecord r;
    std::copy(rec, rec + kUserRecordSize, r.begin());
    image.m_arUsers.push_back(r);
  }
  return int16_t(image.m_arUsers.size());
}

bool ReadUser(const session::ConfigImage& image, int16_t index, UserEntry* out) {
  if (!InRange(image, index)) return false;
  // Fields that are full have no terminator, so each is read by its width.
  std::span<const uint8_t> r(image.m_arUsers[uint16_t(index)]);
  out->name = GetText(r, 0, kUserNameWidth);
  out->password = GetText(r, kUserNameWidth, kUserPasswordWidth);
  out->privilege = int16_t(GetU16(r, kUserPrivilegeOffset));
  return true;
}

bool DeleteUser(session::ConfigImage& image, int16_t index) {
  if (!InRange(image, index)) return false;
  image.m_arUsers.erase(image.m_arUsers.begin() + uint16_t(index));
  WriteUsersBack(image);
  return true;
}

bool AddUser(session::ConfigImage& image, std::string_view name, std::string_view password,
             int16_t privilege) {
  if (image.m_arUsers.size() >= kUserCount) return false;
  // Starts from zeros, so no stray bytes reach the image.
  session::UserRecord r{};
  PutText(r, 0, kUserNameWidth, name);
  PutText(r, kUserNameWidth, kUserPasswordWidth, password);
  PutU16(r, kUserPrivilegeOffset, uint16_t(privilege));
  image.m_arUsers.push_back(r);
  WriteUsersBack(image);
  return true;
}

void WriteUsersBack(session::ConfigImage& image) {
  // The list never exceeds 64 entries (CountUsers reads 64 records, AddUser
  // stops at 64); the bound below keeps the table safe even if a caller
  // filled the list by hand.
  size_t n = std::min(image.m_arUsers.size(), kUserCount);
  for (size_t i = 0; i < kUserCount; ++i) {
    uint8_t* rec = image.m_byConfig.data() + UserOffset(i);
    // Clearing the name is enough to free a record, since CountUsers looks only at its first byte.
    if (i < n)
      std::copy(image.m_arUsers[i].begin(), image.m_arUsers[i].end(), rec);
    else
      std::fill(rec, rec + kUserNameWidth, 0);
  }
}

}  // namespace config
