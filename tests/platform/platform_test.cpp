#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/colour.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/mappedfile.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "support/tempdir.h"

using namespace zv;

TEST(Paths, StorePathLowersFoldersKeepsFileName) {
  SetDataRoot("/root/z");
  struct { const char* in; const char* out; } cases[] = {
      {"cfg\\sysCfg.dat", "/root/z/cfg/sysCfg.dat"},
      {"CFG\\sysCfg.dat", "/root/z/cfg/sysCfg.dat"},
      {"DATA\\SH\\day_kline.dat", "/root/z/data/sh/day_kline.dat"},
      {"Data/sz/Tick.dat", "/root/z/data/sz/Tick.dat"},
      {"log.txt", "/root/z/log.txt"},
      {"./cfg\\a.ini", "/root/z/cfg/a.ini"},
  };
  for (auto& c : cases) EXPECT_EQ(StorePath(c.in), c.out) << c.in;
}

TEST(Paths, SafeFileNames) {
  // "乗板块": the first character's trail byte is 0x5C.
  for (const char* ok : {"a.ts", "600000.txt", "\xd6\xf7\xc1\xa6.ts", "x y", "\x81\x5c\xb0\xe5\xbf\xe9", "\xb0\x5c"})
    EXPECT_TRUE(IsSafeFileName(ok)) << ok;
  // A real backslash stays refused: alone, after an ASCII byte, after a whole character, after a
  // lead byte whose pair is no character, and at the end after a lone lead byte.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "c:x", "a\nb", "\\", "\xb0\xe5\\x",
                          "\x81\x2f", "\x81\x7f\\", "\x81\\\\", "a\x81/"})
    EXPECT_FALSE(IsSafeFileName(bad)) << bad;
  EXPECT_FALSE(IsSafeFileName(std::string(256, 'a')));
}

TEST(Paths, WriteFileAtomicReplacesWhole) {
  zvtest::TempDir d;
  std::string p = d.file("x.dat");
  ASSERT_TRUE(WriteFileAtomic(p, "hello", 5));
  ASSERT_TRUE(WriteFileAtomic(p, "ab", 2));
  std::string s;
  ASSERT_TRUE(ReadWholeFile(p, s));
  EXPECT_EQ(s, "ab");
  EXPECT_FALSE(FileExists(p + ".tmp"));
  EXPECT_FALSE(WriteFileAtomic(d.file("missing/x.dat"), "a", 1));
}

// Within one file system the kernel copies; from tmpfs to a disk it refuses and the copy goes by
// hand, in steps of 1 MB: either way every byte lands at its offset, and a source shorter than
// the length asked for is no whole copy.
TEST(Paths, CopyFileBytesCopiesEveryByteAtItsOffset) {
  zvtest::TempDir d;
  std::string bytes(2621447, '\0');  // 2.5 MB and an odd tail
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 12));
  std::vector<std::string> sources = {d.file("src.dat")};
  char shm[] = "/dev/shm/zorvan-test-XXXXXX";
  const bool withShm = ::mkdtemp(shm) != nullptr;
  if (withShm) sources.push_back(std::string(shm) + "/src.dat");
  for (const std::string& source : sources) {
    std::ofstream(source, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0) << source;
    for (const long long length : {static_cast<long long>(bytes.size()), static_cast<long long>(bytes.size()) + 1}) {
      const std::string target = d.file("copy.dat");
      const int out = ::open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(out, 0);
      const bool whole = length == static_cast<long long>(bytes.size());
      EXPECT_EQ(CopyFileBytes(in, out, length), whole) << source << " " << length;
      ::close(out);
      std::string copy;
      ASSERT_TRUE(ReadWholeFile(target, copy));
      EXPECT_TRUE(!whole || copy == bytes) << source;
    }
    ::close(in);
  }
  if (withShm) std::filesystem::remove_all(shm);
}

TEST(Gbk, ConvertsBothWays) {
  const std::string gbk = "\xc9\xcf\xba\xa3";  // 上海
  EXPECT_EQ(GbkToUtf8(gbk), "上海");
  EXPECT_EQ(Utf8ToGbk("上海"), gbk);
  EXPECT_EQ(GbkToUtf8("abc"), "abc");
}

// Texts once spelled as GBK bytes in the sources and now converted from UTF-8: full-width
// letters, signs and the box-drawing bar must come out as the very bytes files and formulas hold.
TEST(Gbk, ConvertedSourceTextsKeepTheirBytes) {
  const struct {
    const char* utf8;
    const char* gbk;
  } cases[] = {
      {"流通Ａ股(万股)", "\xC1\xF7\xCD\xA8\xA3\xC1\xB9\xC9(\xCD\xF2\xB9\xC9)"},
      {"Ｈ股", "\xA3\xC8\xB9\xC9"},
      {"股东权益比率(％)", "\xB9\xC9\xB6\xAB\xC8\xA8\xD2\xE6\xB1\xC8\xC2\xCA(\xA3\xA5)"},
      {"名称＼年度", "\xC3\xFB\xB3\xC6\xA3\xDC\xC4\xEA\xB6\xC8"},
      {"│", "\xA9\xA6"},
      {"、\\t资产负债表", "\xA1\xA2\\t\xD7\xCA\xB2\xFA\xB8\xBA\xD5\xAE\xB1\xED"},
      {"文件　%s 错误，", "\xCE\xC4\xBC\xFE\xA1\xA1%s \xB4\xED\xCE\xF3\xA3\xAC"},
      {"删除此文件！", "\xC9\xBE\xB3\xFD\xB4\xCB\xCE\xC4\xBC\xFE\xA3\xA1"},
      {"维持参数1周期后下破参数2",
       "\xCE\xAC\xB3\xD6\xB2\xCE\xCA\xFD" "1\xD6\xDC\xC6\xDA\xBA\xF3\xCF\xC2\xC6\xC6\xB2\xCE\xCA\xFD" "2"},
      {"其它", "\xC6\xE4\xCB\xFC"},
      {"股票涨跌幅低于百分之 param#1\r\n",
       "\xB9\xC9\xC6\xB1\xD5\xC7\xB5\xF8\xB7\xF9\xB5\xCD\xD3\xDA\xB0\xD9\xB7\xD6\xD6\xAE param#1\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
}

TEST(Gbk, FieldsCutAtCharacterBoundary) {
  const std::string gbk = "A\xc9\xcf\xba\xa3";  // A上海: 5 bytes
  char field[4];
  CopyGbkField(field, sizeof field, gbk);  // room for 3 bytes: "A" + one character
  EXPECT_EQ(FieldString(field, sizeof field), "A\xc9\xcf");
  char small[3];
  CopyGbkField(small, sizeof small, gbk);  // room for 2: the lead byte must not be split off
  EXPECT_EQ(FieldString(small, sizeof small), "A");
  EXPECT_EQ(small[1], 0);
}

TEST(Gbk, AsciiLowerLeavesTrailBytes) {
  // 0xC4 0x41 is a GBK pair whose trail byte is 'A'.
  std::string s = "MA\xc4\x41X";
  GbkAsciiLower(s);
  EXPECT_EQ(s, "ma\xc4\x41x");
}

TEST(Gbk, AsciiUpperLeavesTrailBytes) {
  // 0xB0 0x61 and 0xC4 0x7A are GBK pairs whose trail bytes are 'a' and 'z'; a lead byte as the
  // last byte has no trail and the letters around it still change.
  const struct {
    std::string in, out;
  } cases[] = {
      {"ma\xb0\x61x", "MA\xb0\x61X"},
      {"\xc4\x7a\xc4\x7az", "\xc4\x7a\xc4\x7aZ"},
      {"kdj\xb0", "KDJ\xb0"},
      {"AbC1_", "ABC1_"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    GbkAsciiUpper(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(Profile, ReadsWithWindowsSemantics) {
  ProfileFile p;
  p.SetText("; comment\r\n[Main]\r\n  Server = 1.2.3.4 \r\nport=7709\r\nneg=-12abc\r\nq=\"quoted\"\r\n[Other]\r\nport=1\r\n");
  EXPECT_EQ(p.GetString("main", "SERVER"), "1.2.3.4");
  EXPECT_EQ(p.GetInt("Main", "port", 5), 7709);
  EXPECT_EQ(p.GetInt("Main", "neg", 5), -12);
  EXPECT_EQ(p.GetInt("Main", "missing", 5), 5);
  EXPECT_EQ(p.GetString("Main", "q"), "quoted");
  EXPECT_EQ(p.GetString("Nope", "x", "def"), "def");
  EXPECT_EQ(p.GetInt("Other", "port"), 1);
  EXPECT_EQ(p.Keys("main"), (std::vector<std::string>{"Server", "port", "neg", "q"}));
}

TEST(Profile, IntegersWrapAt32BitsWithoutOverflow) {
  ProfileFile p;
  p.SetText("[N]\r\nmin=-2147483648\r\nmax=2147483647\r\nwrap=4294967295\r\nnegwrap=-4294967295\r\nhex=0xFFFFFFFF\r\n");
  struct { const char* key; int want; } cases[] = {
      {"min", INT32_MIN}, {"max", INT32_MAX}, {"wrap", -1}, {"negwrap", 1}, {"hex", -1}};
  for (auto& c : cases) EXPECT_EQ(p.GetInt("N", c.key), c.want) << c.key;
}

TEST(Profile, GbkFileRoundTripsByteForByte) {
  zvtest::TempDir d;
  const std::string text =
      "[\xcf\xb5\xcd\xb3]\r\n\xc3\xfb\xb3\xc6=\xc9\xcf\xba\xa3\xd6\xa4\xc8\xaf\r\n; \xd7\xa2\xca\xcd\r\n\r\n"
      "[Skin]\r\nname = blue \r\nlast=\xb5\xda\xd2\xbb";
  std::string path = d.file("a.ini");
  ASSERT_TRUE(WriteFileAtomic(path, text.data(), text.size()));
  ProfileFile p(path);
  EXPECT_EQ(p.GetString("\xcf\xb5\xcd\xb3", "\xc3\xfb\xb3\xc6"), "\xc9\xcf\xba\xa3\xd6\xa4\xc8\xaf");
  ASSERT_TRUE(p.Save());
  std::string back;
  ASSERT_TRUE(ReadWholeFile(path, back));
  EXPECT_EQ(back, text);
}

TEST(Profile, WritesCreateAndReplace) {
  zvtest::TempDir d;
  std::string path = d.file("b.ini");
  EXPECT_EQ(GetPrivateProfileString("A", "k", "none", path), "none");
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", path));
  ASSERT_TRUE(WritePrivateProfileString("A", "j", "2", path));
  ASSERT_TRUE(WritePrivateProfileString("B", "k", "3", path));
  ASSERT_TRUE(WritePrivateProfileString("a", "K", "4", path));
  std::string back;
  ASSERT_TRUE(ReadWholeFile(path, back));
  EXPECT_EQ(back, "[A]\r\nK=4\r\nj=2\r\n[B]\r\nk=3\r\n");
  ProfileFile p(path);
  p.DeleteSection("B");
  EXPECT_EQ(p.Text(), "[A]\r\nK=4\r\nj=2\r\n");
}

// Shipped settings join a user's file: only the keys it lacks, its own values and lines untouched.
TEST(Profile, AddMissingKeysKeepsTheUsersValues) {
  ProfileFile user, shipped;
  user.SetText("[System]\r\nURL=news.xml\r\n[LeftBar]\r\nBtCount=0\r\n");
  shipped.SetText("[LeftBar]\r\nBtCount=11\r\nBtTitle=a,b\r\n[RightBar]\r\nBtCount=2\r\n");
  EXPECT_EQ(AddMissingKeys(user, shipped), 2);
  EXPECT_EQ(user.GetInt("LeftBar", "BtCount"), 0);
  EXPECT_EQ(user.GetString("LeftBar", "BtTitle"), "a,b");
  EXPECT_EQ(user.GetInt("RightBar", "BtCount"), 2);
  EXPECT_EQ(user.GetString("System", "URL"), "news.xml");
  EXPECT_EQ(AddMissingKeys(user, shipped), 0);  // a second install adds nothing
}

namespace {

// AddMissingKeysToFile in a child process: a call that would block for ever (a FIFO opened for
// reading) ends as -2 instead of holding the test up.
int AddMissingInChild(const std::string& path, const ProfileFile& from) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    ::_exit(AddMissingKeysToFile(path, from) + 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status) - 1;
}

std::string FileText(const std::string& path) {
  std::string text;
  return ReadWholeFile(path, text) ? text : "<unreadable>";
}

}  // namespace

// The user's file as INTO: what is not a regular file this user may write is refused and left
// alone (not replaced, not waited on); a link keeps pointing at the file it shares, which gets
// the keys; the file keeps its mode; only keys actually written are counted.
TEST(Profile, AddMissingKeysToFileOnlyIntoTheUsersRegularFile) {
  zvtest::TempDir d;
  ProfileFile shipped;
  shipped.SetText("[Skin]\r\nbkColor=1\r\nbad\rkey=2\r\n");
  const std::string user = "[Skin]\r\nbdColor=5\r\n";
  const std::string merged = "[Skin]\r\nbdColor=5\r\nbkColor=1\r\n";

  // Missing: created with the keys that can be written.
  EXPECT_EQ(AddMissingKeysToFile(d.file("new.ini"), shipped), 1);
  EXPECT_EQ(FileText(d.file("new.ini")), "[Skin]\r\nbkColor=1\r\n");

  // A private file stays private.
  std::ofstream(d.file("own.ini"), std::ios::binary) << user;
  ASSERT_EQ(::chmod(d.file("own.ini").c_str(), 0600), 0);
  EXPECT_EQ(AddMissingKeysToFile(d.file("own.ini"), shipped), 1);
  EXPECT_EQ(FileText(d.file("own.ini")), merged);
  struct stat st {};
  ASSERT_EQ(::stat(d.file("own.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(AddMissingKeysToFile(d.file("own.ini"), shipped), 0);

  // A link: still a link afterwards, the shared file has the keys.
  ASSERT_EQ(::mkdir(d.file("shared").c_str(), 0755), 0);
  std::ofstream(d.file("shared/Skin.ini"), std::ios::binary) << user;
  ASSERT_EQ(::symlink(d.file("shared/Skin.ini").c_str(), d.file("link.ini").c_str()), 0);
  EXPECT_EQ(AddMissingKeysToFile(d.file("link.ini"), shipped), 1);
  ASSERT_EQ(::lstat(d.file("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(FileText(d.file("shared/Skin.ini")), merged);

  // Refused, each left as it was.
  std::ofstream(d.file("ro.ini"), std::ios::binary) << user;
  ASSERT_EQ(::chmod(d.file("ro.ini").c_str(), 0444), 0);
  ASSERT_EQ(::mkfifo(d.file("fifo.ini").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(d.file("dir.ini").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(d.file("gone.ini").c_str(), d.file("dangling.ini").c_str()), 0);
  std::vector<std::string> refused = {"ro.ini", "fifo.ini", "dir.ini", "dangling.ini"};
  // A device node (root only): a copy of the null device in the test's own folder.
  if (::mknod(d.file("dev.ini").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0) refused.push_back("dev.ini");
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    struct stat before {};
    struct stat after {};
    ASSERT_EQ(::lstat(d.file(name).c_str(), &before), 0);
    EXPECT_EQ(AddMissingInChild(d.file(name), shipped), -1);
    ASSERT_EQ(::lstat(d.file(name).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  EXPECT_EQ(FileText(d.file("ro.ini")), user);
  EXPECT_FALSE(FileExists(d.file("gone.ini")));
}

// A line break or NUL in a section, key or value would write lines of its own choosing (another
// key, another section): refused, the file unchanged.
TEST(Profile, WriteRefusesLineBreaksAndNul) {
  zvtest::TempDir d;
  const std::string path = d.file("c.ini");
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", path));
  const std::string nul("x\0y", 3);
  const struct {
    std::string section, key, value;
  } cases[] = {{"A", "k", "2\r\n[Other]\r\nHome=evil"},
               {"A", "k", "2\nHome=evil"},
               {"A", "k", "2\rx"},
               {"A", "k\nHome", "2"},
               {"A]\r\n[B", "k", "2"},
               {"A", "k", nul},
               {nul, "k", "2"},
               {"A", nul, "2"},
               {"New\n", "k", "2"}};
  for (const auto& c : cases) {
    ProfileFile p(path);
    EXPECT_FALSE(p.WriteString(c.section, c.key, c.value)) << c.value;
    EXPECT_EQ(p.Text(), "[A]\r\nk=1\r\n") << c.value;
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path)) << c.value;
  }
  std::string back;
  ASSERT_TRUE(ReadWholeFile(path, back));
  EXPECT_EQ(back, "[A]\r\nk=1\r\n");
  EXPECT_EQ(GetPrivateProfileString("Other", "Home", "none", path), "none");
}

TEST(MappedFile, CreateGrowReopen) {
  zvtest::TempDir d;
  std::string path = d.file("m.dat");
  MappedFile m;
  EXPECT_FALSE(m.Open(path, false, 16));
  ASSERT_TRUE(m.Open(path, true, 16));
  EXPECT_EQ(m.Size(), 16u);
  std::memcpy(m.Data(), "0123456789abcdef", 16);
  ASSERT_TRUE(m.Grow(1 << 20));
  EXPECT_EQ(std::memcmp(m.Data(), "0123456789abcdef", 16), 0);
  EXPECT_EQ(m.Data()[(1 << 20) - 1], 0);
  m.Data()[(1 << 20) - 1] = 7;
  EXPECT_TRUE(m.Close());
  EXPECT_EQ(FileSize(path), 1 << 20);
  ASSERT_TRUE(m.Open(path, false));
  EXPECT_EQ(m.Data()[(1 << 20) - 1], 7);
}

TEST(Log, LineFormatInBeijingTime) {
  SetupTimeZone();
  // 2024-01-02 01:02:03 UTC is 09:02:03 in Beijing.
  EXPECT_EQ(FormatLogLine(1704157323, "RT_LOGIN: lt_close"), "2024-01-02 09:02:03 RT_LOGIN: lt_close\n");
  zvtest::TempRoot root;
  ManualClock clock(1704157323);
  SetClock(&clock);
  WriteLog("a");
  WriteLog("b");
  SetClock(nullptr);
  std::string s;
  ASSERT_TRUE(ReadWholeFile(root.file("log.txt"), s));
  EXPECT_EQ(s, "2024-01-02 09:02:03 a\n2024-01-02 09:02:03 b\n");
}

TEST(Services, HeadlessPromptNeverSaysYes) {
  zvtest::TempRoot root;
  EXPECT_EQ(Prompt().Ask("q", "c", PB_YESNO, PI_QUESTION), PA_NO);
  EXPECT_EQ(Prompt().Ask("q", "c", PB_OKCANCEL, PI_QUESTION), PA_CANCEL);
  EXPECT_EQ(Prompt().Ask("q", "c", PB_OK, PI_INFO), PA_OK);
}

TEST(Colours, TextTurnsLegibleOnItsBackgroundAndKeepsItsHue) {
  struct Case {
    uint32_t colour, background;
    bool kept;
  } cases[] = {
      {0x0000A0, 0x000000, false},  // the axis colour (dark red) on black
      {0x000080, 0x404040, false},  // dark red on dark grey
      {0xFFFFFF, 0x000000, true},   {0x00FFFF, 0x000000, true},  // white, yellow on black
      {0xC0C0C0, 0xFFFFFF, false},  // light grey on white darkens
      {0x000000, 0xFFFFFF, true},   {0x000000, 0x000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    const uint32_t got = zv::LegibleColour(c.colour, c.background);
    EXPECT_GE(zv::ContrastRatio(got, c.background), 4.5);
    EXPECT_EQ(got == c.colour, c.kept);
  }
  // Dark red stays a red: its red channel leads and green and blue stay equal.
  const uint32_t red = zv::LegibleColour(0x0000A0, 0x000000);
  EXPECT_GT(red & 0xFF, (red >> 8) & 0xFF);
  EXPECT_EQ((red >> 8) & 0xFF, (red >> 16) & 0xFF);
  EXPECT_LT(zv::ContrastRatio(red, 0), 6.0);  // no further than needed
}
