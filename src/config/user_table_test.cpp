/*
 * Lays out user records directly in the image, then runs the list functions and compares both the
 * list and the raw bytes. Because PutRecord bypasses m_arUsers, CountUsers has to follow it before
 * the list can be used.
 */
#include "config/user_table.h"

#include <gtest/gtest.h>

#include <span>

#include "codec/block_codec.h"
#include "codec/config_layout.h"

namespace config {
namespace {

class UserTable : public ::testing::Test {
 protected:
  // Writes the field positions as plain numbers: name at 0, password at 12, privilege at 20. A
  // changed layout constant in the code under test would then show up as a mismatch.
  void PutRecord(size_t i, const char* name, const char* pw, uint16_t priv) {
    std::span<uint8_t> img(image_.m_byConfig);
    PutText(img, UserOffset(i), 12, name);
    PutText(img, UserOffset(i) + 12, 8, pw);
    PutU16(img, UserOffset(i) + 20, priv);
  }
  std::string NameAt(size_t i) { return GetText(image_.m_byConfig, UserOffset(i), 12); }
  session::ConfigImage image_;
};

TEST_F(UserTable, CountSkipsEmptySlotsAndDeleteCompacts) {
  PutRecord(0, "admin", "secret", 1);
  PutRecord(1, "bob", "pw1", 2);
  PutRecord(5, "carol", "pw5", 3);
  EXPECT_EQ(CountUsers(image_), 3);
  UserEntry e;
  // Entry 2 is the record from slot 5, since the empty slots 2 to 4 are not counted.
  ASSERT_TRUE(ReadUser(image_, 2, &e));
  EXPECT_EQ(e.name, "carol");
  EXPECT_EQ(e.password, "pw5");
  EXPECT_EQ(e.privilege, 3);

  // Removing the first entry moves bob from record 0 to 1's old place in front of him and carol
  // from record 5 to record 1.
  ASSERT_TRUE(DeleteUser(image_, 0));
  EXPECT_EQ(NameAt(0), "bob");
  EXPECT_EQ(NameAt(1), "carol");
  EXPECT_EQ(GetText(image_.m_byConfig, UserOffset(1) + 12, 8), "pw5");
  for (size_t i = 2; i < kUserCount; ++i) EXPECT_EQ(NameAt(i), "") << i;
  // Records past the list keep their password and privilege bytes.
  EXPECT_EQ(GetText(image_.m_byConfig, UserOffset(5) + 12, 8), "pw5");
  EXPECT_EQ(GetU16(image_.m_byConfig, UserOffset(5) + 20), 3);
  EXPECT_EQ(CountUsers(image_), 2);
}

TEST_F(UserTable, IndexesOutOfRangeChangeNothing) {
  PutRecord(0, "admin", "x", 1);
  CountUsers(image_);
  // The preset values show that a failed read leaves the output alone.
  UserEntry e{"keep", "keep", 9};
  EXPECT_FALSE(ReadUser(image_, -1, &e));
  EXPECT_FALSE(ReadUser(image_, 1, &e));
  EXPECT_EQ(e.name, "keep");
  // A full copy of the image, so that a change to any byte would be noticed.
  auto before = image_.m_byConfig;
  EXPECT_FALSE(DeleteUser(image_, -1));
  EXPECT_FALSE(DeleteUser(image_, 1));
  EXPECT_EQ(image_.m_byConfig, before);
}

TEST_F(UserTable, AddCutsToTheFieldsAndStopsAtSixtyFour) {
  CountUsers(image_);
  ASSERT_TRUE(AddUser(image_, "twelve-chars", "password-long", 4));
  EXPECT_EQ(image_.m_byConfig[UserOffset(0) + 11], 's');
  EXPECT_EQ(image_.m_byConfig[UserOffset(0) + 12], 'p');  // no terminator between name and password
  UserEntry e;
  ASSERT_TRUE(ReadUser(image_, 0, &e));
  EXPECT_EQ(e.name, "twelve-chars");
  EXPECT_EQ(e.password, "password");
  EXPECT_EQ(e.privilege, 4);
  // The name is cut after twelve characters, in the middle of "longer".
  ASSERT_TRUE(AddUser(image_, "a-name-longer-than-twelve", "", 0));
  ASSERT_TRUE(ReadUser(image_, 1, &e));
  EXPECT_EQ(e.name, "a-name-longe");
  EXPECT_EQ(e.password, "");

  // Overwrites all 64 records behind the list, which still holds two entries until CountUsers
  // runs.
  for (size_t i = 0; i < kUserCount; ++i) PutRecord(i, ("u" + std::to_string(i)).c_str(), "p", 1);
  EXPECT_EQ(CountUsers(image_), 64);
  auto before = image_.m_byConfig;
  EXPECT_FALSE(AddUser(image_, "one-more", "p", 1));
  EXPECT_EQ(image_.m_byConfig, before);
  EXPECT_EQ(image_.m_arUsers.size(), 64u);
}

}  // namespace
}  // namespace config
