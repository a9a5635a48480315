#include "platform/sys/disk_space.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

TEST(DiskSpace, DirectoryThatHoldsTheFile) {
  struct Case {
    const char* path;
    const char* dir;
  } cases[] = {
      {"Untitle.avi", "."}, {"/a.avi", "/"},           {"/var/rec/a.avi", "/var/rec"},
      {"rec/a.avi", "rec"}, {"D:\\video\\a.avi", "."},  // no directory part on this system
  };
  for (const Case& c : cases) EXPECT_EQ(sys::DirectoryOf(c.path), c.dir) << c.path;
}

TEST(DiskSpace, FreeBytesOfTheFileSystemOrNothing) {
  struct statvfs st {};
  ASSERT_EQ(statvfs("/tmp", &st), 0);
  auto free_tmp = sys::FreeBytesFor("/tmp/not_yet_written.avi");
  ASSERT_TRUE(free_tmp.has_value());
  // Same file system, a moment apart: equal up to what others wrote meanwhile.
  double expect = double(st.f_bavail) * double(st.f_frsize);
  EXPECT_NEAR(double(*free_tmp), expect, 64.0 * 1024 * 1024);
  EXPECT_TRUE(sys::FreeBytesFor("bare_name.avi").has_value());
  EXPECT_FALSE(sys::FreeBytesFor("/no/such/directory/a.avi").has_value());
}
