// Registry values kept in the user's profile under the data root.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/paths.h"
#include "platform/registrykey.h"
#include "platform/userprofile.h"
#include "support/tempdir.h"

namespace {

TEST(RegistryKey, ValuesLiveInTheUsersProfile) {
  zvtest::TempDir dir;
  zv::SetDataRoot(dir.path());
  CRegistryKey reg;
  const char name[] = "MACD";
  // sizeof name is 5, "MACD" plus its terminator, so the terminator is stored and read back as
  // part of the value.
  ASSERT_EQ(reg.SetValue("Software\\Zorvan\\Indicator", "Name", REG_SZ_TYPE,
                         reinterpret_cast<const uint8_t*>(name), sizeof name),
            0);
  // The 0xAA fill shows which bytes a read did not write; later checks look for it after failed
  // reads.
  uint8_t buf[32];
  std::memset(buf, 0xAA, sizeof buf);
  uint32_t type = 0, size = sizeof buf;
  ASSERT_EQ(reg.GetValue("Software\\Zorvan\\Indicator", "Name", &type, buf, &size), 0);
  EXPECT_EQ(type, REG_SZ_TYPE);
  EXPECT_EQ(size, sizeof name);
  EXPECT_STREQ(reinterpret_cast<const char*>(buf), "MACD");
  // A missing key leaves the buffer as it was.
  std::memset(buf, 0xAA, sizeof buf);
  size = sizeof buf;
  EXPECT_EQ(reg.GetValue("Software\\Missing", "Name", &type, buf, &size), ERROR_FILE_NOT_FOUND_CODE);
  EXPECT_EQ(buf[0], 0xAA);
  EXPECT_EQ(size, sizeof buf);
  // A missing value under a key that exists fails the same way as a missing key.
  EXPECT_EQ(reg.GetValue("Software\\Zorvan\\Indicator", "Other", &type, buf, &size), ERROR_FILE_NOT_FOUND_CODE);
  size = 2;
  // Two bytes cannot hold the five stored: the call reports ERROR_MORE_DATA_CODE, sets size to the
  // 5 needed and copies nothing.
  EXPECT_EQ(reg.GetValue("Software\\Zorvan\\Indicator", "Name", &type, buf, &size), ERROR_MORE_DATA_CODE);
  EXPECT_EQ(size, sizeof name);
  EXPECT_EQ(buf[0], 0xAA);
  // Stored under cfg/ in the user's folder, nowhere else.
  EXPECT_TRUE(zv::FileExists(zv::UserRegistryIniPath()));
  // rfind with position 0 is a starts-with test: the ini file must lie under the temp root's
  // cfg/users/ folder.
  EXPECT_EQ(zv::UserRegistryIniPath().rfind(dir.path() + "/cfg/users/", 0), 0u);
  // A key name containing ']' is refused with a non-zero result.
  EXPECT_NE(reg.SetValue("Bad]Key", "v", REG_SZ_TYPE, buf, 1), 0);
}

}  // namespace
