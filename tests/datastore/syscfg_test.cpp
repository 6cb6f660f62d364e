/*
 * Tests the fixed 6374-byte binary settings file. WriteSysCfg lays every group at a fixed offset
 * with zeroed gaps between them. ReadSysCfg checks the leading magic, copies whatever groups the
 * file holds over the constructor's defaults, then applies load repairs to widths, window counts,
 * fonts and indicator names. Short, foreign and unreadable files are checked for the result code
 * and the defaults they leave. ApplyReportLayoutDefaults is tested with and without the report
 * marker. The command-line tool is run as a separate program for its help, kind and settings dump.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "datastore/document/syscfg.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

// Face-name bytes that the default and fallback fonts are compared against through FieldString.
const std::string kSongTi = "\xCB\xCE\xCC\xE5";  // 宋体

// Writes a value's raw bytes at a byte offset. The ASSERT only returns from this helper, so a
// write past the image end is skipped while the failure is still recorded.
template <typename T>
void Put(std::string& img, size_t ofs, T v) {
  ASSERT_LE(ofs + sizeof v, img.size());
  std::memcpy(img.data() + ofs, &v, sizeof v);
}
// Copies the text without its terminator; the hand-built images start zero-filled, so the
// following zero byte ends the field.
void PutText(std::string& img, size_t ofs, const std::string& text) {
  std::memcpy(img.data() + ofs, text.data(), text.size());
}
// memcpy reads at any offset with no alignment needed, which matters because group offsets such as
// 4622 are not multiples of 4.
template <typename T>
T Get(const std::string& img, size_t ofs) {
  T v;
  std::memcpy(&v, img.data() + ofs, sizeof v);
  return v;
}

// Replaces the file with exactly these bytes, including the empty and truncated images of the
// failure cases.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares the whole object byte for byte, so a difference in any field of any group fails.
bool SameSettings(const SysSettings& a, const SysSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class SysCfgTest : public ::testing::Test {
 protected:
  // The cfg folder must exist before WriteSysCfg, which fails in a missing folder, as the last
  // failure case shows.
  void SetUp() override { zv::MakeDirs(root.file("cfg")); }
  // Resolves under the temporary root, the same file the tool reads when given --root.
  std::string Path() const { return zv::StorePath("cfg\\sysCfg.dat"); }
  zvtest::TempRoot root;
};

// A settings object with a distinct value in every group.
SysSettings Distinct() {
  // Each scheme entry holds 0x01000000 + 100*scheme + entry, so any entry read back names its
  // slot; for example, scheme 4 entry 7 holds 0x01000000 + 407.
  SysSettings s;
  for (int k = 0; k < COLOR_SCHEME_COUNT; ++k)
    for (int i = 0; i < SYS_COLOR_COUNT; ++i) s.colorSchemes.schemes[k][i] = 0x01000000u + k * 100 + i;
  s.colors.colors[33] = 0xABCDEF;
  s.baseFont.lfWeight = 123;
  s.fonts.fonts[3].lfHeight = -33;
  s.fonts.fonts[1].lfHeight = 18;  // a board font the user chose survives the next start
  std::memcpy(s.fonts.fonts[1].lfFaceName, "Arial", 6);
  s.params.field18 = 18;
  s.intervals.minutes[4] = 44;
  s.paramsB.field6 = 66;
  s.setupFlags.warningSound = 1;
  s.warning.statMode = 2;
  // This value lands at 1464 + 324 in the written file, where the layout test expects 65798809.
  s.klineLayout.chuquanMarker = CHUQUAN_OFF_MARKER;
  s.reportLayout.ninePanes[8].values[2] = 982;
  // The last byte of the 510-byte quote-board block, at 4072 + 509.
  s.quoteBoard.bytes[509] = 0x5A;
  // The last of the 30 widths, at 6254 + 116; 1199 lies within the range the load keeps.
  s.userWidths.widths[29] = 1199;
  return s;
}

// Group offsets: colours 592, base font 728, fonts 848 at 60 bytes each, params 1088, intervals
// 1204, paramsB 1264, setup 1332, warning 1408, chart layout 1464, report layout 1832, quote board
// 4072, and the full scheme table 4622 at 136 bytes per scheme. The widths at 6254 take 120 bytes,
// ending the file at 6374.
TEST_F(SysCfgTest, WrittenFileHasTheFixedLayout) {
  const SysSettings s = Distinct();
  ASSERT_TRUE(WriteSysCfg(s, Path()));
  std::string img;
  ASSERT_TRUE(zv::ReadWholeFile(Path(), img));
  ASSERT_EQ(img.size(), 6374u);
  // 65798813 is 0x03EC029D, the same magic the hand-built images write.
  EXPECT_EQ(Get<int32_t>(img, 0), 65798813);
  // The copy at 16 is only the first 576 bytes of the scheme table (slot 4 entry 8 is its end);
  // the colour table follows right behind it at 592.
  EXPECT_EQ(Get<uint32_t>(img, 16), 0x01000000u);
  // Entry 143 = 4*34 + 7 is scheme 4 entry 7, the last entry wholly inside the 576-byte copy
  // (576/4 = 144 entries).
  EXPECT_EQ(Get<uint32_t>(img, 16 + 572), 0x01000000u + 4 * 100 + 7);
  EXPECT_EQ(Get<uint32_t>(img, 592), s.colors.colors[0]);
  EXPECT_EQ(Get<uint32_t>(img, 592 + 33 * 4), 0xABCDEFu);
  EXPECT_EQ(Get<int32_t>(img, 728 + 16), 123);
  // Font 3 starts 3*60 = 180 bytes into the font group.
  EXPECT_EQ(Get<int32_t>(img, 848 + 180), -33);
  EXPECT_EQ(Get<int32_t>(img, 1088 + 72), 18);
  EXPECT_EQ(Get<int32_t>(img, 1204 + 16), 44);
  EXPECT_EQ(Get<int32_t>(img, 1264 + 24), 66);
  EXPECT_EQ(Get<int32_t>(img, 1332 + 32), 1);
  EXPECT_EQ(Get<int32_t>(img, 1408 + 12), 2);
  EXPECT_EQ(Get<int32_t>(img, 1464 + 324), 65798809);
  EXPECT_EQ(Get<int32_t>(img, 1832 + 2196), 982);
  EXPECT_EQ(static_cast<unsigned char>(img[4072 + 509]), 0x5A);
  EXPECT_EQ(Get<uint32_t>(img, 4622), 0x01000000u);
  // Scheme 11 entry 33 sits 11*136 + 33*4 = 1628 bytes into the full table, which is its last
  // entry.
  EXPECT_EQ(Get<uint32_t>(img, 4622 + 1628), 0x01000000u + 11 * 100 + 33);
  EXPECT_EQ(Get<int32_t>(img, 6254 + 116), 1199);
  // Every reserved gap is zero.
  const std::pair<size_t, size_t> gaps[] = {{4, 12},    {788, 60},  {1164, 40}, {1224, 40}, {1292, 40},
                                            {1368, 40}, {1424, 40}, {1792, 40}, {4032, 40}, {4582, 40}};
  // Each gap starts where a group ends: 788 after the 60-byte base font, 4582 after the 510-byte
  // quote board. The loop stops at the first nonzero byte.
  for (auto [ofs, len] : gaps)
    for (size_t i = 0; i < len; ++i) ASSERT_EQ(img[ofs + i], 0) << "gap at " << ofs << "+" << i;
}

TEST_F(SysCfgTest, RoundTripKeepsEveryGroup) {
  const SysSettings s = Distinct();
  ASSERT_TRUE(WriteSysCfg(s, Path()));
  SysSettings back;
  // Read first with false, then with the default third argument; for Distinct's values both give
  // back the written object unchanged.
  ASSERT_EQ(ReadSysCfg(back, Path(), false), SYSCFG_READ_OK);
  EXPECT_TRUE(SameSettings(s, back));
  // The load repairs leave a usable layout as it was.
  SysSettings repaired;
  ASSERT_EQ(ReadSysCfg(repaired, Path()), SYSCFG_READ_OK);
  EXPECT_TRUE(SameSettings(s, repaired));
}

TEST_F(SysCfgTest, MinuteWindowCountSurvivesTheLoadUnlessUnusable) {
  // Stored counts 1 to 5 survive; 0, 6 and -1 are each replaced by 2.
  const struct { int32_t stored, loaded; } cases[] = {{1, 1}, {3, 3}, {4, 4}, {5, 5}, {0, 2}, {6, 2}, {-1, 2}};
  for (const auto& c : cases) {
    SysSettings s;
    s.klineLayout.minuteWindowCount = c.stored;
    ASSERT_TRUE(WriteSysCfg(s, Path()));
    SysSettings back;
    ASSERT_EQ(ReadSysCfg(back, Path()), SYSCFG_READ_OK);
    EXPECT_EQ(back.klineLayout.minuteWindowCount, c.loaded) << c.stored;
  }
}

// An all-zero face name makes the board font unusable, so the load replaces the whole font, height
// 30 included, with height 14, weight 400 and the default face. Distinct's Arial font instead
// keeps its height 18.
TEST_F(SysCfgTest, UnusableBoardFontFallsBackToTheDefault) {
  SysSettings s;
  std::memset(s.fonts.fonts[1].lfFaceName, 0, 32);
  s.fonts.fonts[1].lfHeight = 30;
  ASSERT_TRUE(WriteSysCfg(s, Path()));
  SysSettings back;
  ASSERT_EQ(ReadSysCfg(back, Path()), SYSCFG_READ_OK);
  EXPECT_EQ(back.fonts.fonts[1].lfHeight, 14);
  EXPECT_EQ(back.fonts.fonts[1].lfWeight, 400);
  EXPECT_EQ(zv::FieldString(back.fonts.fonts[1].lfFaceName, 32), kSongTi);
}

TEST_F(SysCfgTest, HandBuiltFixtureLandsInTheRightFields) {
  // Only the fields written below are set; every other field loads as zero unless a repair or the
  // full scheme table replaces it.
  std::string img(6374, '\0');
  Put<int32_t>(img, 0, 0x03EC029D);
  Put<uint32_t>(img, 16, 0x111111);                 // old scheme copy: superseded
  // Scheme 1 begins 34 entries, 136 bytes, into the old copy. The full table at 4622 holds zero
  // there and takes precedence.
  Put<uint32_t>(img, 16 + 4 * 34, 0x222222);        // slot 1 entry 0 in the old copy
  Put<uint32_t>(img, 592, 0x0000FF);                // colour 0
  Put<uint32_t>(img, 592 + 19 * 4, 0x00FF00);       // colour 19
  Put<int32_t>(img, 728, -20);                      // base font height
  Put<int32_t>(img, 848 + 60, 20);                  // font 1 height: the user's, kept
  Put<int32_t>(img, 848 + 60 + 16, 700);            // font 1 weight: kept
  PutText(img, 848 + 60 + 28, "Arial");             // font 1 face: kept
  Put<int32_t>(img, 848 + 120, -18);                // font 2 height
  PutText(img, 848 + 120 + 28, "Courier");
  Put<int32_t>(img, 1088, 100);                     // day data kept
  Put<int32_t>(img, 1088 + 16, 45);                 // alert interval
  Put<float>(img, 1088 + 64, 0.3f);                 // multi-level parameter 1
  Put<int32_t>(img, 1204, 7);                       // fund interval
  Put<int32_t>(img, 1264 + 16, 3);                  // middle-price method
  Put<int32_t>(img, 1332 + 32, 1);                  // warning sound
  Put<float>(img, 1408, 800.0f);                    // lot threshold
  Put<int32_t>(img, 1408 + 12, 1);                  // statistics mode
  Put<int32_t>(img, 1464, 3);                       // K-line windows
  Put<float>(img, 1464 + 4, 0.4f);                  // slot 0 ratio
  PutText(img, 1464 + 8, "KDJ");                    // slot 0 name: repaired to MA
  PutText(img, 1464 + 8 + 48, "MACD");              // slot 2 name
  Put<int32_t>(img, 1464 + 124, 4);                 // minute windows: kept
  Put<int32_t>(img, 1464 + 320, 200);               // side panel
  Put<int32_t>(img, 1832, 9999);                    // report layout marker
  PutText(img, 1832 + 24, "\xD1\xA1\xB9\xC9");       // caption 选股
  Put<int32_t>(img, 1832 + 164, 2);                 // current column set
  Put<int32_t>(img, 1832 + 288, 9000);              // custom column 0
  Put<int32_t>(img, 1832 + 288 + 4, -1);
  PutText(img, 1832 + 288 + 8, "RSI");
  Put<int32_t>(img, 1832 + 288 + 60, 1);            // line (condition offset 56)
  Put<float>(img, 1832 + 288 + 68, 6.0f);           // params[0]
  PutText(img, 1832 + 288 + 112, "RSI1");
  Put<int32_t>(img, 1832 + 288 + 124, 1);           // in use
  PutText(img, 1832 + 1568, "http://127.0.0.1/");
  Put<int32_t>(img, 1832 + 2080, 15);               // sort interval
  Put<int32_t>(img, 1832 + 2092, 77);               // nine panes [0][0]
  img[4072] = '\xAB';                               // quote-board block
  Put<uint32_t>(img, 4622, 0x00C0C0);               // scheme 0 colour 0
  Put<uint32_t>(img, 4622 + 11 * 136 + 33 * 4, 0x123456);
  // Widths outside 10 to 1200 become 60: 5, 1201, 0, -7 and 9 are replaced, while 10, 1200, 300
  // and 11 are kept. The twenty unset zero entries are repaired the same way.
  const int32_t widths[30] = {5, 10, 1200, 1201, 300, 0, -7, 9, 11, 60};
  for (int i = 0; i < 30; ++i) Put<int32_t>(img, 6254 + 4 * i, widths[i]);
  WriteBytes(Path(), img);

  SysSettings s;
  ASSERT_EQ(ReadSysCfg(s, Path()), SYSCFG_READ_OK);
  EXPECT_EQ(s.colors.colors[0], 0x0000FFu);
  EXPECT_EQ(s.colors.colors[19], 0x00FF00u);
  EXPECT_EQ(s.colors.colors[1], 0u);
  EXPECT_EQ(s.baseFont.lfHeight, -20);
  EXPECT_EQ(s.fonts.fonts[1].lfHeight, 20);
  EXPECT_EQ(s.fonts.fonts[1].lfWeight, 700);
  EXPECT_EQ(zv::FieldString(s.fonts.fonts[1].lfFaceName, 32), "Arial");
  EXPECT_EQ(s.fonts.fonts[2].lfHeight, -18);
  EXPECT_EQ(zv::FieldString(s.fonts.fonts[2].lfFaceName, 32), "Courier");
  EXPECT_EQ(s.params.dayKeepDays, 100);
  EXPECT_EQ(s.params.alertInterval, 45);
  EXPECT_FLOAT_EQ(s.params.chipParam1, 0.3f);
  EXPECT_EQ(s.params.pickChuquan, 0);  // the file's zero replaces the constructor's 1
  EXPECT_EQ(s.intervals.minutes[0], 7);
  EXPECT_EQ(s.paramsB.middlePriceMethod, 3);
  EXPECT_EQ(s.setupFlags.warningSound, 1);
  EXPECT_FLOAT_EQ(s.warning.lotThreshold, 800.0f);
  EXPECT_EQ(s.warning.statMode, 1);
  EXPECT_EQ(s.klineLayout.klineWindowCount, 3);
  EXPECT_FLOAT_EQ(s.klineLayout.klineSlots[0].heightRatio, 0.4f);
  // The file's KDJ in slot 0 loads as MA, while MACD in slot 2 is kept.
  EXPECT_STREQ(s.klineLayout.klineSlots[0].indicator, "MA");
  EXPECT_STREQ(s.klineLayout.klineSlots[2].indicator, "MACD");
  EXPECT_EQ(s.klineLayout.minuteWindowCount, 4);
  EXPECT_EQ(s.klineLayout.sidePanelWidth, 200);
  EXPECT_EQ(s.reportLayout.marker, 9999);
  EXPECT_EQ(zv::FieldString(s.reportLayout.pickedCaption, 20), "\xD1\xA1\xB9\xC9");
  EXPECT_EQ(s.reportLayout.currentColumnSet, 2);
  const CustomColumnRecord& c0 = s.reportLayout.customColumns[0];
  EXPECT_EQ(c0.id, 9000);
  EXPECT_EQ(c0.formulaKind, -1);
  EXPECT_STREQ(c0.formulaName, "RSI");
  EXPECT_EQ(c0.line, 1);
  EXPECT_FLOAT_EQ(c0.params[0], 6.0f);
  EXPECT_STREQ(c0.lineName, "RSI1");
  EXPECT_EQ(c0.inUse, 1);
  EXPECT_STREQ(s.reportLayout.downloadAddress, "http://127.0.0.1/");
  EXPECT_EQ(s.reportLayout.sortInterval, 15);
  EXPECT_EQ(s.reportLayout.ninePanes[0].values[0], 77);
  EXPECT_EQ(s.quoteBoard.bytes[0], 0xAB);
  EXPECT_EQ(s.colorSchemes.schemes[0][0], 0x00C0C0u);  // the full table wins over the old copy
  EXPECT_EQ(s.colorSchemes.schemes[1][0], 0u);
  EXPECT_EQ(s.colorSchemes.schemes[11][33], 0x123456u);
  const int32_t expected[10] = {60, 10, 1200, 60, 300, 60, 60, 60, 11, 60};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.userWidths.widths[i], expected[i]) << i;
  for (int i = 10; i < 30; ++i) EXPECT_EQ(s.userWidths.widths[i], 60) << i;  // zeros repaired
}

// Cutting at 1464 + 100 keeps the chart layout's first 100 bytes. The window count at offset 0 is
// read, while the minute count at 124 and the side panel at 320 keep their defaults, as do all
// later groups.
TEST_F(SysCfgTest, ShortFileKeepsTheGroupsItDoesNotHold) {
  SysSettings full = Distinct();
  full.klineLayout.klineWindowCount = 4;
  full.klineLayout.sidePanelWidth = 333;
  full.userWidths.widths[0] = 5;
  std::string img = BuildSysCfgImage(full);
  img.resize(1464 + 100);  // cut inside the chart layout
  WriteBytes(Path(), img);

  const SysSettings defaults;
  SysSettings s;
  ASSERT_EQ(ReadSysCfg(s, Path()), SYSCFG_READ_OK);
  EXPECT_EQ(s.colors.colors[33], 0xABCDEFu);
  EXPECT_EQ(s.warning.statMode, 2);
  EXPECT_EQ(s.klineLayout.klineWindowCount, 4);            // inside the cut group: read
  EXPECT_EQ(s.klineLayout.sidePanelWidth, 172);            // behind the cut: kept
  EXPECT_EQ(std::memcmp(&s.reportLayout, &defaults.reportLayout, sizeof s.reportLayout), 0);
  EXPECT_EQ(std::memcmp(&s.quoteBoard, &defaults.quoteBoard, sizeof s.quoteBoard), 0);
  // Only the old 576-byte copy of the scheme table was present.
  EXPECT_EQ(s.colorSchemes.schemes[4][7], 0x01000000u + 407);
  EXPECT_EQ(s.colorSchemes.schemes[4][8], defaults.colorSchemes.schemes[4][8]);
  // The file's width 5 lay behind the cut, so the constructor's 60 stays.
  EXPECT_EQ(s.userWidths.widths[0], 60);
  EXPECT_EQ(s.klineLayout.minuteWindowCount, defaults.klineLayout.minuteWindowCount);  // behind the cut: kept
  EXPECT_STREQ(s.klineLayout.klineSlots[0].indicator, "MA");                           // the repairs still apply
}

// Files shorter than the 4-byte magic count as missing. A full-size file with other leading bytes,
// the magic byte-swapped, or plain text counts as bad magic. Each case leaves every field at its
// default.
TEST_F(SysCfgTest, MissingEmptyForeignOrUnreadableFilesLeaveTheDefaults) {
  const SysSettings defaults;
  SysSettings s;
  EXPECT_EQ(ReadSysCfg(s, Path()), SYSCFG_READ_MISSING);
  EXPECT_TRUE(SameSettings(s, defaults));

  struct Case { std::string bytes; SysCfgRead result; };
  std::string foreign(6374, '\x5A');
  std::string swapped(6374, '\0');
  Put<int32_t>(swapped, 0, 0x9D02EC03);  // the magic in the wrong byte order
  const Case cases[] = {
      {"", SYSCFG_READ_MISSING},
      {std::string("\x9D\x02\xEC", 3), SYSCFG_READ_MISSING},
      {foreign, SYSCFG_READ_BAD_MAGIC},
      {swapped, SYSCFG_READ_BAD_MAGIC},
      {"plain text settings\n", SYSCFG_READ_BAD_MAGIC},
  };
  for (const auto& c : cases) {
    WriteBytes(Path(), c.bytes);
    SysSettings t;
    EXPECT_EQ(ReadSysCfg(t, Path()), c.result) << c.bytes.size();
    EXPECT_TRUE(SameSettings(t, defaults)) << c.bytes.size();
  }
  // Magic alone: every group keeps its value, the repairs apply.
  WriteBytes(Path(), std::string("\x9D\x02\xEC\x03", 4));
  // Four bytes are enough for OK: no group is present, so each keeps its default and only the
  // repairs run.
  SysSettings m;
  EXPECT_EQ(ReadSysCfg(m, Path()), SYSCFG_READ_OK);
  EXPECT_EQ(std::memcmp(&m.colors, &defaults.colors, sizeof m.colors), 0);
  EXPECT_EQ(m.klineLayout.minuteWindowCount, defaults.klineLayout.minuteWindowCount);
  EXPECT_STREQ(m.klineLayout.klineSlots[0].indicator, "MA");

  std::remove(Path().c_str());
  // A directory at the file's path makes the read an I/O error rather than a missing file.
  zv::MakeDirs(Path());  // a folder where the file should be
  SysSettings d;
  EXPECT_EQ(ReadSysCfg(d, Path()), SYSCFG_READ_IO_ERROR);
  EXPECT_TRUE(SameSettings(d, defaults));
  // Writing fails when the target folder does not exist.
  EXPECT_FALSE(WriteSysCfg(d, root.file("nofolder/sysCfg.dat")));
}

TEST_F(SysCfgTest, LongerFileReadsItsLayout) {
  SysSettings s = Distinct();
  // Bytes past 6374 are ignored, so 5000 trailing 0x7F bytes still read back equal to the written
  // object.
  std::string img = BuildSysCfgImage(s) + std::string(5000, '\x7F');
  WriteBytes(Path(), img);
  SysSettings back;
  ASSERT_EQ(ReadSysCfg(back, Path(), false), SYSCFG_READ_OK);
  EXPECT_TRUE(SameSettings(s, back));
}

// The constructor's defaults, which every load starts from; note the base font height is -16 here.
TEST(SysCfgDefaults, ConstructorValues) {
  SysSettings s;
  for (int w : s.userWidths.widths) EXPECT_EQ(w, 60);
  EXPECT_EQ(s.params.dayKeepDays, 0);
  EXPECT_EQ(s.params.min5KeepDays, 15);
  EXPECT_EQ(s.params.multiDayDefault, 50);
  EXPECT_EQ(s.params.pickChuquan, 1);
  EXPECT_EQ(s.params.chuquanAdjustVolume, 1);
  EXPECT_EQ(s.baseFont.lfHeight, -16);
  EXPECT_EQ(s.baseFont.lfWeight, 0);
  EXPECT_EQ(s.baseFont.lfOutPrecision, 4);
  EXPECT_EQ(s.baseFont.lfQuality, 2);
  EXPECT_EQ(s.baseFont.lfPitchAndFamily, 0x22);
  EXPECT_EQ(zv::FieldString(s.baseFont.lfFaceName, 32), kSongTi);
  // Page ranges of the groups whose defaults are ours.
  EXPECT_GE(s.params.alertInterval, 1);
  // Each interval default lies between 5 and 60.
  for (int m : s.intervals.minutes) EXPECT_TRUE(m >= 5 && m <= 60);
  EXPECT_EQ(s.klineLayout.sidePanelWidth, 172);
  EXPECT_STREQ(s.klineLayout.klineSlots[0].indicator, "MA");
  EXPECT_STREQ(s.klineLayout.klineSlots[2].indicator, "MACD");
}

// A marker other than 9999 makes ApplyReportLayoutDefaults rebuild the layout: marker 9999, every
// column id -1, set 0, widths 40, 70, 75 and then 70, and custom columns numbered 9000+k, unused
// and empty.
TEST(SysCfgDefaults, ReportLayoutWithoutMarkerIsInitialised) {
  SysSettings s;
  s.reportLayout.marker = 1234;
  s.reportLayout.customColumns[3].id = 9003;
  std::strcpy(s.reportLayout.customColumns[3].formulaName, "KDJ");
  std::strcpy(s.reportLayout.customColumns[3].lineName, "K");
  s.reportLayout.customColumns[3].inUse = 1;
  s.reportLayout.currentColumnSet = 3;
  // The base font is reset as well: height -40 becomes 16 and weight 700 becomes 0.
  s.baseFont.lfHeight = -40;
  s.baseFont.lfWeight = 700;
  ApplyReportLayoutDefaults(s);
  const ReportLayoutSettings& r = s.reportLayout;
  EXPECT_EQ(r.marker, 9999);
  EXPECT_EQ(zv::FieldString(r.pickedCaption, 20), "\xCC\xF5\xBC\xFE\xB9\xC9\xC6\xB1");  // 条件股票
  for (int id : r.columnIds) EXPECT_EQ(id, -1);
  EXPECT_EQ(r.currentColumnSet, 0);
  EXPECT_EQ(r.columnWidths[0], 40);
  EXPECT_EQ(r.columnWidths[1], 70);
  EXPECT_EQ(r.columnWidths[2], 75);
  for (int i = 3; i < 30; ++i) EXPECT_EQ(r.columnWidths[i], 70);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(r.customColumns[k].id, 9000 + k);
    EXPECT_EQ(r.customColumns[k].inUse, 0);
    EXPECT_EQ(r.customColumns[k].formulaName[0], 0);
  }
  EXPECT_EQ(s.baseFont.lfHeight, 16);
  EXPECT_EQ(s.baseFont.lfWeight, 0);
  EXPECT_EQ(s.baseFont.lfCharSet, 0);
  EXPECT_EQ(s.baseFont.lfPitchAndFamily, 0x22);
  EXPECT_EQ(zv::FieldString(s.baseFont.lfFaceName, 32), kSongTi);
}

// With marker 9999, the saved ids, widths, set and caption stay. Only a custom column whose id
// differs from 9000 + its slot is cleared and renumbered.
TEST(SysCfgDefaults, ReportLayoutWithMarkerKeepsTheSavedColumnsAndWidths) {
  SysSettings s;
  ReportLayoutSettings& r = s.reportLayout;
  r.marker = 9999;
  const int32_t saved[30] = {5000, 5001, 5002, 5007, 5038, 5026, 9001, -1, -1, -1, -1, -1, -1, -1, -1,
                             -1,   -1,   -1,   -1,   -1,   -1,   -1,   -1, -1, -1, -1, -1, -1, -1, -1};
  std::memcpy(r.columnIds, saved, sizeof saved);
  for (int i = 0; i < 30; ++i) r.columnWidths[i] = 50 + i;
  r.currentColumnSet = 2;
  for (int k = 0; k < 10; ++k) r.customColumns[k].id = 9000 + k;
  std::strcpy(r.customColumns[1].formulaName, "MACD");
  r.customColumns[1].inUse = 1;
  r.customColumns[4].id = 9005;  // wrong slot: reset
  std::strcpy(r.customColumns[4].formulaName, "VOL");
  // lineName starts 112 bytes into the record, so clearing 120 bytes covers its first 8 characters
  // and leaves 'I', the ninth.
  std::strcpy(r.customColumns[4].lineName, "ABCDEFGHIJK");
  r.customColumns[4].inUse = 1;
  std::strcpy(r.pickedCaption, "X");
  ApplyReportLayoutDefaults(s);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(r.columnIds[i], saved[i]) << i;
    EXPECT_EQ(r.columnWidths[i], 50 + i) << i;
  }
  EXPECT_EQ(r.currentColumnSet, 2);
  EXPECT_STREQ(r.pickedCaption, "X");
  EXPECT_STREQ(r.customColumns[1].formulaName, "MACD");
  EXPECT_EQ(r.customColumns[1].inUse, 1);
  EXPECT_EQ(r.customColumns[4].id, 9004);
  EXPECT_EQ(r.customColumns[4].inUse, 0);
  EXPECT_EQ(r.customColumns[4].formulaName[0], 0);
  // Only the first 120 bytes are cleared: the tail of the line name stays.
  EXPECT_EQ(r.customColumns[4].lineName[0], 0);
  EXPECT_EQ(r.customColumns[4].lineName[8], 'I');
}

// The command-line tool, run as a separate program.
using zvtest::RunToolOutput;

TEST(SysCfgTool, HelpFlagsPrintTheCommandsAndSucceed) {
  // Each help spelling exits 0 and lists the commands, including kind; an unknown flag exits 2.
  for (const char* flag : {"--help", "-h", "help"}) {
    int rc = -1;
    const std::string out = RunToolOutput(flag, &rc);
    EXPECT_EQ(rc, 0) << flag;
    EXPECT_NE(out.find("kind "), std::string::npos) << flag << ": " << out;
  }
  int rc = 0;
  RunToolOutput("--no-such-flag", &rc);
  EXPECT_EQ(rc, 2);
}

// The output is the kind number and its two-digit prefix. A code with no kind in that market
// prints -1, and an unknown market name exits 2.
TEST(SysCfgTool, KindPrintsKindAndPrefix) {
  EXPECT_EQ(RunToolOutput("kind SH 600000"), "1 01\n");
  EXPECT_EQ(RunToolOutput("kind SZ 399001"), "3 03\n");
  EXPECT_EQ(RunToolOutput("kind SZ 2D01"), "10 10\n");
  EXPECT_EQ(RunToolOutput("kind EB 8K0003"), "12 12\n");
  EXPECT_EQ(RunToolOutput("kind EB 600000"), "-1\n");
  int rc = 0;
  RunToolOutput("kind XX 600000", &rc);
  EXPECT_EQ(rc, 2);
}

TEST_F(SysCfgTest, ToolDumpsEveryGroup) {
  // One value per group is set in an otherwise zero image; every dump line must have the form
  // key=value.
  std::string img(6374, '\0');
  Put<int32_t>(img, 0, 0x03EC029D);
  Put<int32_t>(img, 1088 + 16, 45);
  Put<uint32_t>(img, 592 + 4, 0xC0C0C0);
  PutText(img, 1832 + 24, "\xD1\xA1\xB9\xC9");
  Put<int32_t>(img, 6254 + 8, 5);
  WriteBytes(Path(), img);
  int rc = -1;
  std::string out = RunToolOutput("--root '" + root.path() + "' settings dump", &rc);
  EXPECT_EQ(rc, 0);
  std::map<std::string, std::string> values;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    size_t eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << line;
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_EQ(values["params.alertInterval"], "45");
  EXPECT_EQ(values["colors[1]"], "0x00C0C0C0");
  EXPECT_EQ(values["reportLayout.pickedCaption"], "选股");
  EXPECT_EQ(values["userWidths[2]"], "5");  // raw file values without --as-loaded
  for (const char* key : {"baseFont.faceName", "fonts[3].height", "intervals.turnover", "paramsB.middlePriceMethod",
                          "setup.warningSound", "warning.statMode", "klineLayout.chuquanMarker",
                          "reportLayout.customColumns[9].inUse", "reportLayout.ninePanes[8][2]", "quoteBoard",
                          "colorSchemes[11][33]", "userWidths[29]"})
    EXPECT_EQ(values.count(key), 1u) << key;

  // With --as-loaded, values are printed after the repairs: width 5 becomes 60, and the zero
  // report marker comes out as 9999.
  out = RunToolOutput("--root '" + root.path() + "' settings dump --as-loaded", &rc);
  EXPECT_NE(out.find("userWidths[2]=60\n"), std::string::npos);
  EXPECT_NE(out.find("reportLayout.marker=9999\n"), std::string::npos);

  // A file without the magic makes the dump exit 1.
  WriteBytes(Path(), "not a settings file");
  RunToolOutput("--root '" + root.path() + "' settings dump", &rc);
  EXPECT_EQ(rc, 1);
}

}  // namespace
