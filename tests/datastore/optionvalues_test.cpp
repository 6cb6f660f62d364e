/*
 * Tests the option-page value helpers. CFaceSchemes keeps the edited custom colour and font entry
 * while presets are picked, and gives it back on returning to entry 0. ReadParamValues and
 * CommitOptions turn the stored limits into the values shown on the page and back, and copy the
 * other values into the document. CheckParamText judges entered text against a field spec and
 * leaves a message exactly when it rejects the text.
 */
#include "datastore/document/optionvalues.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Compares raw bytes, padding included, so a whole colour array or values struct can be checked
// against a snapshot in one assertion.
bool SameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

TEST(OptionValues, SchemesKeepAndRestoreTheCustomEntry) {
  SysSettings doc;
  doc.colors.colors[5] = 0x123456;
  doc.colors.colors[33] = 0xABCDEF;
  CFaceSchemes face(doc);
  // Edits on the custom entry, then away to a preset and back.
  face.Values().colors[0] = 0x010203;
  face.Values().fonts[3].lfHeight = -40;
  face.Values().fonts[0].lfHeight = -30;
  // Snapshot of the custom entry after the edits; returning to entry 0 must give back these exact
  // bytes.
  const FaceValues custom = face.Values();
  // Selecting 3 loads colorSchemes.schemes[2], one below the selection, because selection 0 is the
  // custom entry.
  ASSERT_TRUE(face.Select(3));
  EXPECT_TRUE(SameBytes(face.Values().colors, doc.colorSchemes.schemes[2], sizeof face.Values().colors));
  EXPECT_EQ(face.Values().fonts[0].lfHeight, doc.fonts.fonts[0].lfHeight) << "preset takes the document's font 0";
  EXPECT_EQ(face.Values().fonts[3].lfHeight, -40) << "fonts 2 and 3 stay";
  face.Values().colors[1] = 0x999999;  // an edit on the preset is dropped by the next change
  ASSERT_TRUE(face.Select(1));
  ASSERT_TRUE(face.Select(0));
  EXPECT_TRUE(SameBytes(&face.Values(), &custom, sizeof custom));
  // A negative selection is refused, and the values must be left just as they were.
  EXPECT_FALSE(face.Select(-1));
  EXPECT_TRUE(SameBytes(&face.Values(), &custom, sizeof custom)) << "no selection changes nothing";
}

// Checks only a few entries of the built-in dark and light schemes; entries 1 and 14 must differ
// from the background entries 0 and 18.
TEST(OptionValues, PresetsDifferInLook) {
  SysSettings doc;
  const uint32_t* dark = doc.colorSchemes.schemes[0];
  const uint32_t* light = doc.colorSchemes.schemes[1];
  EXPECT_EQ(dark[0], 0u);
  EXPECT_EQ(light[0], 0xFFFFFFu);
  EXPECT_EQ(light[18], 0xFFFFFFu) << "the board follows";
  EXPECT_NE(light[1], light[0]) << "text readable on its background";
  EXPECT_NE(light[14], light[18]);
}

// A stored dayKeepDays of 60000 means no limit and reads back as 0, and entering 0 for
// tickKeepDays stores 60000. Stored chip parameters of 0 end up as 0.1 and 0.5 after the round
// trip.
TEST(OptionValues, CommitStoresLimitsAndPassesTheRestThrough) {
  SysSettings doc;
  doc.params.dayKeepDays = 60000;
  doc.params.tickKeepDays = 30;
  doc.params.chipParam1 = 0;
  doc.params.chipParam2 = 0;
  doc.colors.colors[30] = 0x777777;
  ParamValues p = ReadParamValues(doc);
  EXPECT_EQ(p.dayKeepDays, 0) << "no limit shows as 0";
  EXPECT_EQ(p.tickKeepDays, 30);
  p.tickKeepDays = 0;
  p.moneyMinutes = 15;
  p.tradeProgram = "/usr/bin/order";
  SetupValues s = ReadSetupValues(doc);
  s.mainChartStyle = 2;
  s.pickExRights = 0;
  CFaceSchemes face(doc);
  face.Values().fonts[1].lfHeight = 20;
  // Writes the face values, the parameters and the setup values into doc in one call.
  CommitOptions(doc, face.Values(), p, s);
  EXPECT_EQ(doc.params.dayKeepDays, 60000);
  EXPECT_EQ(doc.params.tickKeepDays, 60000) << "0 entered stores no limit";
  EXPECT_FLOAT_EQ(doc.params.chipParam1, 0.1f);
  EXPECT_FLOAT_EQ(doc.params.chipParam2, 0.5f);
  EXPECT_EQ(doc.intervals.minutes[0], 15);
  EXPECT_EQ(doc.setupFlags.defaultMainChart, 2);
  EXPECT_EQ(doc.params.pickChuquan, 0);
  EXPECT_EQ(doc.fonts.fonts[1].lfHeight, 20);
  EXPECT_EQ(doc.colors.colors[30], 0x777777u) << "items 20..33 pass through";
  EXPECT_STREQ(doc.reportLayout.tradeProgram, "/usr/bin/order");
}

// Each case finds the field spec by control id and checks the verdict. For example, 1045 accepts 5
// but rejects 4, 61, letters and empty text; 1016 rejects 100.5; 1017 accepts exponent notation.
TEST(OptionValues, ParameterChecks) {
  struct Case {
    int control;
    const char* text;
    bool ok;
  } cases[] = {
      {1045, "5", true},     {1045, "4", false},      {1045, "61", false},  {1045, "x", false},
      {1045, "", false},     {1019, "12", true},      {1019, "13", false},  {1055, "-7", true},
      {1016, "100", true},   {1016, "100.5", false},  {1041, "0.5", false}, {1041, "9000000", true},
      {1017, "1e3", true},   {1056, "60000", true},   {1056, "60001", false},
  };
  for (const Case& c : cases) {
    const ParamFieldSpec* spec = nullptr;
    for (const auto& f : kParamFields)
      if (f.controlId == c.control) spec = &f;
    // Every listed control id must exist in kParamFields, or the case aborts here.
    ASSERT_NE(spec, nullptr) << c.control;
    double v = 0;
    std::string msg;
    EXPECT_EQ(CheckParamText(*spec, c.text, v, msg), c.ok) << c.control << " " << c.text;
    EXPECT_EQ(msg.empty(), c.ok) << c.control << " " << c.text;
  }
  double v = 0;
  std::string msg;
  // Index 21 of kParamFields is the trade program field; 201 characters go past its 200-character
  // limit.
  EXPECT_FALSE(CheckParamText(kParamFields[21], std::string(201, 'a'), v, msg)) << "trade program at most 200";
}

}  // namespace
