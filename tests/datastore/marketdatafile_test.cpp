/*
 * Exercises a random-access data file whose 16-byte header holds, in host byte order, an int32
 * count, an int32 blocks-used value, an int32 magic, a uint16 left untouched by these tests, and a
 * uint16 capacity. The tests open, create and truncate files, and read and write at offsets while
 * the class tracks the length it has seen. Failed writes are queued as notices that only reach the
 * user through ShowNotices, while read-only refusals go to the log. Out-of-range capacities are
 * normalised on open. A PromptRecorder captures everything that would be shown to the user, so an
 * empty `asked` proves an operation stayed silent.
 */
#include "datastore/files/marketdatafile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/log.h"
#include "platform/paths.h"
#include "support/tempdir.h"
#include "datastore/prompt_recorder.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  // trunc makes each call replace the whole file, so a shorter header case never keeps bytes from
  // a longer one.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string HeaderBytes(int32_t count, int32_t blocks, int32_t magic, uint16_t per, uint16_t cap) {
  std::string b(16, '\0');
  std::memcpy(&b[0], &count, 4);
  std::memcpy(&b[4], &blocks, 4);
  std::memcpy(&b[8], &magic, 4);
  std::memcpy(&b[12], &per, 2);
  std::memcpy(&b[14], &cap, 2);
  return b;
}

TEST(MarketDataFile, OpenMissingCreatesEmptyAndTruncateEmpties) {
  zvtest::TempDir d;
  zvtest::PromptRecorder ui;
  std::string p = d.file("x.dat");
  {
    CMarketDataFile f;
    ASSERT_TRUE(f.Open(p));
    EXPECT_EQ(f.GetLength(), 0);
    EXPECT_EQ(f.GetCount(), 0);
    EXPECT_TRUE(zv::FileExists(p));
  }
  // A 16-byte header plus 4 tail bytes gives the length of 20.
  WriteBytes(p, HeaderBytes(7, 3, DATAFILE_MAGIC, 240, 4096) + "tail");
  {
    CMarketDataFile f;
    ASSERT_TRUE(f.Open(p));
    EXPECT_EQ(f.GetLength(), 20);
    EXPECT_EQ(f.GetCount(), 7);
    EXPECT_EQ(f.GetBlocksUsed(), 3);
    EXPECT_EQ(f.GetMagic(), DATAFILE_MAGIC);
  }
  {
    CMarketDataFile f;
    // The fourth argument asks Open to truncate, and the file on disk is left at 0 bytes.
    ASSERT_TRUE(f.Open(p, 0, nullptr, true));
    EXPECT_EQ(f.GetLength(), 0);
  }
  EXPECT_EQ(zv::FileSize(p), 0);
  EXPECT_TRUE(ui.asked.empty());
}

TEST(MarketDataFile, OpenFailureFillsErrorWithoutMessage) {
  zvtest::TempDir d;
  zvtest::PromptRecorder ui;
  CMarketDataFile f;
  int osError = -1;
  // A missing directory fails the open, reports ENOENT through the out parameter and prompts no
  // one.
  EXPECT_FALSE(f.Open(d.file("no/such/dir/x.dat"), 0, &osError));
  EXPECT_EQ(osError, ENOENT);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(ui.asked.empty());
}

TEST(MarketDataFile, ReadPastTrackedEndLeavesBufferSilently) {
  zvtest::TempDir d;
  zvtest::PromptRecorder ui;
  std::string p = d.file("x.dat");
  WriteBytes(p, std::string(64, 'a'));
  CMarketDataFile f;
  ASSERT_TRUE(f.Open(p));
  char buf[32];
  std::memset(buf, 'z', sizeof buf);
  // 48 + 32 runs past the 64 tracked bytes, so nothing is read, not even the 16 that exist, and
  // the buffer keeps its 'z' bytes.
  EXPECT_EQ(f.ReadAt(48, buf, 32), 0u);
  for (char c : buf) ASSERT_EQ(c, 'z');
  // A read ending exactly at the end succeeds and leaves the position at 64.
  EXPECT_EQ(f.ReadAt(32, buf, 32), 32u);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(f.GetPosition(), 64);
  EXPECT_TRUE(ui.asked.empty());
}

TEST(MarketDataFile, WriteAtEndExtendsLength) {
  zvtest::TempDir d;
  CMarketDataFile f;
  ASSERT_TRUE(f.Open(d.file("x.dat")));
  ASSERT_TRUE(f.WriteAt(0, "0123456789", 10));
  EXPECT_EQ(f.GetLength(), 10);
  // Overwriting from offset 4 with 10 bytes raises the end to 4 + 10 = 14 and keeps bytes 0..3.
  ASSERT_TRUE(f.WriteAt(4, "abcdefghij", 10));
  EXPECT_EQ(f.GetLength(), 14);
  char buf[14];
  EXPECT_EQ(f.ReadAt(0, buf, 14), 14u);
  EXPECT_EQ(std::string(buf, 14), "0123abcdefghij");
}

TEST(MarketDataFile, FailedWriteIsReportedAndEndNotRaised) {
  zvtest::PromptRecorder ui;
  CMarketDataFile f;
  // Every write to this device fails with "no space left".
  if (!f.Open("/dev/full")) GTEST_SKIP() << "/dev/full not available";
  int64_t before = f.GetLength();
  EXPECT_FALSE(f.WriteAt(0, "abcd", 4));
  EXPECT_EQ(f.GetLength(), before);
  // SetCount writes the header and fails too, which queues a second notice, so two prompts appear.
  EXPECT_FALSE(f.SetCount(5));
  zv::ShowNotices(f.TakeNotices());
  ASSERT_EQ(ui.asked.size(), 2u);
  // "写文件" and the path in the message
  EXPECT_EQ(ui.asked[0].rfind("\xD0\xB4\xCE\xC4\xBC\xFE", 0), 0u);
  EXPECT_NE(ui.asked[0].find("/dev/full"), std::string::npos);
  EXPECT_TRUE(f.Close());
}

// A reader's file asked to write refuses without touching the file, its position or its write
// stamp (readers keep what they read under that stamp), and logs instead of asking the user.
// Opened again for writing, the same object writes.
TEST(MarketDataFile, ReadOnlyFileRefusesWritesQuietly) {
  zvtest::PromptRecorder ui;
  zvtest::TempDir d;
  const std::string p = d.file("x.dat");
  const std::string bytes = HeaderBytes(7, 2, DATAFILE_MAGIC, 240, 4000) + "payload";
  WriteBytes(p, bytes);
  zv::SetLogPath(d.file("log.txt"));
  CMarketDataFile f;
  ASSERT_TRUE(f.Open(p, DATAFILE_OPEN_READ));
  EXPECT_TRUE(f.IsReadOnly());
  // The position is set to 3 before the refused writes, so the check that it is still 3 shows they
  // did not move it.
  ASSERT_EQ(f.Seek(3), 3);
  const uint64_t stamp = f.WriteCount();
  EXPECT_FALSE(f.Write("ab", 2));
  EXPECT_FALSE(f.WriteAt(16, "zz", 2));
  EXPECT_FALSE(f.WriteAt(40, "zz", 2));
  EXPECT_EQ(f.GetPosition(), 3);
  EXPECT_FALSE(f.SetBlocksUsed(9));
  // Out of range: read as the default, and the rewrite of the field is refused as well.
  EXPECT_EQ(f.GetCapacity(), 4096);
  EXPECT_EQ(f.WriteCount(), stamp);
  EXPECT_EQ(f.GetLength(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(f.GetCount(), 7);
  EXPECT_TRUE(ui.asked.empty());
  std::ifstream log(d.file("log.txt"));
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_NE(line.find("x.dat"), std::string::npos) << line;
  zv::SetLogPath("");

  // Opening the same object again without closing switches it to write mode, and the SetCount then
  // changes only the count field on disk.
  ASSERT_TRUE(f.Open(p));
  EXPECT_FALSE(f.IsReadOnly());
  EXPECT_TRUE(f.SetCount(8));
  EXPECT_NE(f.WriteCount(), stamp);
  EXPECT_TRUE(f.Close());
  std::ifstream in(p, std::ios::binary);
  std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(now, HeaderBytes(8, 2, DATAFILE_MAGIC, 240, 4000) + "payload");
  EXPECT_TRUE(ui.asked.empty());
}

TEST(MarketDataFile, CapacityOutsideRangeIsRewritten) {
  zvtest::TempDir d;
  std::string p = d.file("x.dat");
  // Stored capacities from 4096 to 16384 are kept. Values outside that range, including 0, read as
  // 4096 and are written back on open. 4216 stays as stored.
  struct { uint16_t stored; uint16_t got; uint16_t after; } cases[] = {
      {4095, 4096, 4096}, {16385, 4096, 4096}, {16384, 16384, 16384}, {4096, 4096, 4096},
      {0, 4096, 4096}, {4216, 4216, 4216}};
  for (auto c : cases) {
    WriteBytes(p, HeaderBytes(0, 0, DATAFILE_MAGIC, 240, c.stored));
    CMarketDataFile f;
    ASSERT_TRUE(f.Open(p));
    EXPECT_EQ(f.GetCapacity(), c.got) << c.stored;
    uint16_t onDisk = 0;
    ASSERT_EQ(f.ReadAt(14, &onDisk, 2), 2u);
    EXPECT_EQ(onDisk, c.after) << c.stored;
  }
}

TEST(MarketDataFile, HeaderSettersRoundTrip) {
  zvtest::TempDir d;
  std::string p = d.file("x.dat");
  WriteBytes(p, HeaderBytes(0, 0, DATAFILE_MAGIC, 240, 4096));
  CMarketDataFile f;
  ASSERT_TRUE(f.Open(p));
  ASSERT_TRUE(f.SetCount(12));
  ASSERT_TRUE(f.SetBlocksUsed(34));
  // Each setter writes its own header field, and the final byte comparison shows the magic and the
  // uint16 at offset 12 unchanged.
  ASSERT_TRUE(f.SetCapacity(4336));
  EXPECT_EQ(f.GetCount(), 12);
  EXPECT_EQ(f.GetBlocksUsed(), 34);
  EXPECT_EQ(f.GetCapacity(), 4336);
  EXPECT_EQ(f.GetMagic(), DATAFILE_MAGIC);
  f.Close();
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(p, bytes));
  EXPECT_EQ(bytes, HeaderBytes(12, 34, DATAFILE_MAGIC, 240, 4336));
}

TEST(MarketDataFile, ClosedObjectAccessorsReturnZero) {
  zvtest::TempDir d;
  CMarketDataFile f;
  // A never-opened object answers zero from every accessor, refuses SetCount and reads nothing.
  EXPECT_EQ(f.GetCount(), 0);
  EXPECT_EQ(f.GetBlocksUsed(), 0);
  EXPECT_EQ(f.GetMagic(), 0);
  EXPECT_EQ(f.GetCapacity(), 0);
  EXPECT_EQ(f.GetLength(), 0);
  EXPECT_FALSE(f.SetCount(1));
  char b[4];
  EXPECT_EQ(f.Read(b, 4), 0u);
  ASSERT_TRUE(f.Open(d.file("x.dat")));
  ASSERT_TRUE(f.SetCount(3));
  EXPECT_TRUE(f.Close());
  EXPECT_FALSE(f.IsOpen());
  // After Close the header values and the path are cleared as well.
  EXPECT_EQ(f.GetCount(), 0);
  EXPECT_TRUE(f.GetFilePath().empty());
}

TEST(MarketDataFile, OpenFileChecksWithoutKeepingHandle) {
  zvtest::TempDir d;
  CMarketDataFile f;
  int osError = -1;
  // OpenFile reports a missing file through the error out parameter like Open does.
  EXPECT_FALSE(f.OpenFile(d.file("missing.dat"), 0, &osError));
  EXPECT_EQ(osError, ENOENT);
  WriteBytes(d.file("there.dat"), "x");
  EXPECT_TRUE(f.OpenFile(d.file("there.dat")));
  EXPECT_TRUE(f.IsOpen());
  // A 1-byte file is shorter than the header, and its count reads as 0.
  EXPECT_EQ(f.GetCount(), 0);
}

}  // namespace
