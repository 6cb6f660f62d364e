/*
 * Keeps the system settings and their fixed-layout file. The SysSettings constructor fills
 * built-in defaults. ReadSysCfg copies the file's blocks from fixed offsets over an existing
 * object and can repair a few out-of-range values. BuildSysCfgImage and WriteSysCfg lay the same
 * blocks back out at the same offsets and write them in one atomic step. ApplyReportLayoutDefaults
 * sets up the report layout once, and VisitSettings turns every group into name/value text for a
 * dump.
 */
#include "datastore/document/syscfg.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "datastore/quotes/boardcolumns.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

// These are GBK bytes, copied with their terminating zero into fixed char fields, so each target
// field must hold size() + 1 bytes.
const std::string kSongTi = zv::Utf8ToGbk("宋体");
const std::string kPickedCaption = zv::Utf8ToGbk("条件股票");

// Puts red in the low byte: Rgb(255, 60, 60) is 0x003C3CFF, which Color() below prints as
// "0x003C3CFF".
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// The colour table used without a file: dark background, red rises, cyan falls.
const uint32_t kDefaultColors[SYS_COLOR_COUNT] = {
    Rgb(0, 0, 0),       Rgb(192, 192, 192), Rgb(160, 0, 0),     Rgb(255, 60, 60),   Rgb(0, 230, 230),
    Rgb(192, 192, 192), Rgb(255, 255, 0),   Rgb(255, 255, 255), Rgb(255, 255, 0),   Rgb(255, 0, 255),
    Rgb(0, 255, 0),     Rgb(0, 128, 255),   Rgb(128, 128, 255), Rgb(255, 60, 60),   Rgb(255, 255, 255),
    Rgb(0, 230, 0),     Rgb(0, 0, 128),     Rgb(128, 0, 0),     Rgb(0, 0, 0),       Rgb(0, 0, 64),
    Rgb(255, 255, 0),   Rgb(192, 192, 192), Rgb(128, 128, 128), Rgb(255, 128, 0),   Rgb(0, 128, 0),
    Rgb(255, 0, 0),     Rgb(0, 255, 255),   Rgb(255, 255, 255), Rgb(64, 64, 64),    Rgb(255, 255, 128),
    Rgb(128, 255, 128), Rgb(255, 128, 128), Rgb(128, 128, 0),   Rgb(0, 0, 0),
};

// The preset schemes, in the combo's order 红黑, 白黑, 蓝白, 绿白, 黑白, 海蓝, 青绿, 浅灰 (slots 8 to 11
// are spare copies of the default table): dark ones keep the default colours on their own
// background, light ones turn text, lines and the board dark.
void BuildScheme(int k, uint32_t (&c)[SYS_COLOR_COUNT]) {
  // Every scheme starts as the default table, so any slot not overwritten below keeps its default
  // colour.
  std::memcpy(c, kDefaultColors, sizeof kDefaultColors);
  struct Look {
    uint32_t background, axes;
    bool light;
  };
  static const Look looks[8] = {
      {Rgb(0, 0, 0), Rgb(160, 0, 0), false},         {Rgb(255, 255, 255), Rgb(0, 0, 0), true},
      {Rgb(255, 255, 255), Rgb(0, 0, 160), true},    {Rgb(255, 255, 255), Rgb(0, 128, 0), true},
      {Rgb(0, 0, 0), Rgb(192, 192, 192), false},     {Rgb(0, 0, 96), Rgb(96, 160, 255), false},
      {Rgb(0, 64, 64), Rgb(0, 192, 160), false},     {Rgb(212, 212, 212), Rgb(64, 64, 64), true},
  };
  // A k outside 0..7 keeps the plain default table.
  if (k < 0 || k >= 8) return;
  const Look& l = looks[k];
  // Slots 0 and 18 take the background and slot 2 the axis colour; a dark look also puts its axes
  // into slot 17. Example: scheme 5 gets Rgb(0, 0, 96) in 0 and 18 and Rgb(96, 160, 255) in 2 and
  // 17.
  c[0] = c[18] = l.background;
  c[2] = l.axes;
  if (!l.light) {
    c[17] = l.axes;
    return;
  }
  // A light look replaces the first 20 slots in one block, with the background in 0 and 18 and the
  // axes in 2; slots from 20 on keep the default colours.
  const uint32_t light[20] = {
      l.background,       Rgb(0, 0, 0),     l.axes,            Rgb(220, 0, 0),   Rgb(0, 150, 0),
      Rgb(0, 0, 0),       Rgb(0, 0, 255),   Rgb(0, 0, 0),      Rgb(200, 120, 0), Rgb(160, 0, 160),
      Rgb(0, 140, 0),     Rgb(0, 80, 200),  Rgb(120, 120, 255), Rgb(220, 0, 0),  Rgb(0, 0, 0),
      Rgb(0, 150, 0),     Rgb(180, 200, 255), Rgb(160, 160, 160), l.background,  Rgb(236, 236, 200),
  };
  std::memcpy(c, light, sizeof light);
}

// Builds a Song-face font of the given height and weight. Every field not set here is zeroed
// first.
void SetFont(LogFontRecord& f, int32_t height, int32_t weight) {
  f = LogFontRecord{};
  f.lfHeight = height;
  f.lfWeight = weight;
  f.lfCharSet = 134;  // GB2312
  f.lfOutPrecision = 4;
  f.lfQuality = 2;
  f.lfPitchAndFamily = 0x22;
  std::memcpy(f.lfFaceName, kSongTi.c_str(), kSongTi.size() + 1);
}

// The field is zeroed and at most size - 1 bytes are copied, so the name always ends in a zero and
// a longer name is cut short.
void SetSlot(ChartWindowSlot& slot, float ratio, const char* name) {
  slot.heightRatio = ratio;
  std::memset(slot.indicator, 0, sizeof slot.indicator);
  std::strncpy(slot.indicator, name, sizeof slot.indicator - 1);
}

// One block of the file in read order: its offset, its size and where it lands.
struct Block {
  size_t offset;
  size_t size;
  void* dest;
};

}  // namespace

SysSettings::SysSettings() {
  // Zeroes the whole object first, so any field not set below starts at zero, including the spare
  // report-layout marker.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  // Schemes are built from their presets, while the live colour table starts as the plain
  // defaults.
  for (int k = 0; k < COLOR_SCHEME_COUNT; ++k) {
    BuildScheme(k, colorSchemes.schemes[k]);
  }
  std::memcpy(colors.colors, kDefaultColors, sizeof kDefaultColors);

  // The document's constructor: base font, data-keeping days, ex-rights switches, widths.
  baseFont = LogFontRecord{};
  // Unlike SetFont, the base font is left with char set 0 and weight 0.
  baseFont.lfHeight = -16;
  baseFont.lfOutPrecision = 4;
  baseFont.lfQuality = 2;
  baseFont.lfPitchAndFamily = 0x22;
  std::memcpy(baseFont.lfFaceName, kSongTi.c_str(), kSongTi.size() + 1);
  params.dayKeepDays = 0;
  params.min5KeepDays = 15;
  params.multiDayDefault = 50;
  params.pickChuquan = 1;
  params.chuquanAdjustVolume = 1;
  for (auto& w : userWidths.widths) w = 60;

  // Groups the constructor leaves to the file: values inside the option pages' ranges.
  SetFont(fonts.fonts[0], -12, 400);
  SetFont(fonts.fonts[1], 14, 400);
  SetFont(fonts.fonts[2], -12, 400);
  SetFont(fonts.fonts[3], -14, 700);
  params.tickKeepDays = 5;
  params.alertInterval = 30;
  params.crossCursorQuote = 1;
  params.chipParam1 = 0.1f;
  params.chipParam2 = 0.5f;
  for (auto& m : intervals.minutes) m = 5;
  paramsB.pageInterval = 10;
  paramsB.announcementKeepDays = 30;
  setupFlags.autoCloseAfterMarket = 1;
  setupFlags.autoFillMinutes = 1;
  setupFlags.autoFillDays = 1;
  setupFlags.showXAxis = 1;
  setupFlags.showYAxis = 1;
  warning.lotThreshold = 500.0f;
  warning.capitalPercent = 1.0f;
  warning.amountThreshold = 100.0f;
  warning.statMode = 0;

  // Sets two K-line windows, with MA in the first slot and MACD in the third, and three minute
  // windows. Every slot gets a quarter of the height.
  KlineLayoutSettings& k = klineLayout;
  k.klineWindowCount = 2;
  const char* names[5] = {"MA", "", "MACD", "", ""};
  for (int i = 0; i < 5; ++i) {
    SetSlot(k.klineSlots[i], 0.25f, names[i]);
    SetSlot(k.minuteSlots[i], 0.25f, "");
  }
  k.minuteWindowCount = 3;
  const int32_t slotValues[5] = {0, 1, 2, 1, 0};
  std::memcpy(k.minuteSlotValues, slotValues, sizeof slotValues);
  for (auto& sw : k.switches) sw = 1;
  k.tab5Caption = 0;
  k.tab6Caption = 2;
  k.sidePanelWidth = 172;
  k.chuquanMarker = 0;

  // The report layout marker stays 0: the load defaults initialise the block.
  reportLayout.sortInterval = 10;
  reportLayout.sectorInterval = 2;
}

// Copies onto s rather than resetting it, so any group the file does not reach keeps what s held
// (the constructor's defaults for a fresh object). A missing file or a head under 4 bytes reads as
// missing; an open or read error gives an I/O error; a wrong magic gives bad magic.
SysCfgRead ReadSysCfg(SysSettings& s, const std::string& path, bool repair) {
  if (!zv::FileExists(path)) return SYSCFG_READ_MISSING;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return SYSCFG_READ_IO_ERROR;
  // The buffer is exactly the file size constant, so a longer file is read only up to it and a
  // shorter one leaves got below it.
  std::string image(SYSCFG_FILE_SIZE, '\0');
  size_t got = std::fread(image.data(), 1, image.size(), f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return SYSCFG_READ_IO_ERROR;
  // An empty or cut-off head (a write that never finished) holds no settings at all.
  if (got < 4) return SYSCFG_READ_MISSING;
  int32_t magic;
  std::memcpy(&magic, image.data(), 4);
  if (magic != SYSCFG_MAGIC) return SYSCFG_READ_BAD_MAGIC;

  // The scheme-copy entry lands on colorSchemes first, and the full scheme entry later in the list
  // overwrites it. When the file reaches both, the full table wins; when it ends between them,
  // only the copy's front is taken.
  const Block blocks[] = {
      {SYSCFG_OFS_SCHEME_COPY, SYSCFG_SCHEME_COPY_SIZE, &s.colorSchemes},
      {SYSCFG_OFS_COLORS, sizeof s.colors, &s.colors},
      {SYSCFG_OFS_BASE_FONT, sizeof s.baseFont, &s.baseFont},
      {SYSCFG_OFS_FONTS, sizeof s.fonts, &s.fonts},
      {SYSCFG_OFS_PARAMS, sizeof s.params, &s.params},
      {SYSCFG_OFS_INTERVALS, sizeof s.intervals, &s.intervals},
      {SYSCFG_OFS_PARAMS_B, sizeof s.paramsB, &s.paramsB},
      {SYSCFG_OFS_SETUP, sizeof s.setupFlags, &s.setupFlags},
      {SYSCFG_OFS_WARNING, sizeof s.warning, &s.warning},
      {SYSCFG_OFS_KLINE_LAYOUT, sizeof s.klineLayout, &s.klineLayout},
      {SYSCFG_OFS_REPORT_LAYOUT, sizeof s.reportLayout, &s.reportLayout},
      {SYSCFG_OFS_QUOTE_BOARD, sizeof s.quoteBoard, &s.quoteBoard},
      {SYSCFG_OFS_SCHEMES, sizeof s.colorSchemes, &s.colorSchemes},
      {SYSCFG_OFS_USER_WIDTHS, sizeof s.userWidths, &s.userWidths},
  };
  // A read that meets the end of the file fills only the front of its group.
  for (const Block& b : blocks) {
    // The first block starting at or past the end stops the loop. A block cut off by the end gets
    // only its front: with got = offset + 10 and a 40-byte group, 10 bytes are copied and the
    // other 30 keep their prior values.
    if (b.offset >= got) break;
    std::memcpy(b.dest, image.data() + b.offset, std::min(b.size, got - b.offset));
  }
  if (repair) {
    // The user's minute window count stays; only a count no layout has falls back.
    if (s.klineLayout.minuteWindowCount < 1 || s.klineLayout.minuteWindowCount > 5) s.klineLayout.minuteWindowCount = 2;
    // The first K-line slot's indicator is always set back to MA, while its saved height ratio is
    // kept.
    SetSlot(s.klineLayout.klineSlots[0], s.klineLayout.klineSlots[0].heightRatio, "MA");
    // The quote-board font the user chose is kept; only an unusable record falls back.
    LogFontRecord& f1 = s.fonts.fonts[1];
    // Any of these falls back: an empty face, a zero height, a height beyond ±200, or a weight
    // outside 0..1000. Only height, weight and face are rewritten; the other fields stay.
    if (f1.lfFaceName[0] == 0 || f1.lfHeight == 0 || f1.lfHeight < -200 || f1.lfHeight > 200 || f1.lfWeight < 0 ||
        f1.lfWeight > 1000) {
      f1.lfHeight = 14;
      f1.lfWeight = 400;
      std::memset(f1.lfFaceName, 0, sizeof f1.lfFaceName);
      std::memcpy(f1.lfFaceName, kSongTi.c_str(), kSongTi.size() + 1);
    }
    // A width outside 10..1200 becomes 60; for example 5 becomes 60 while 1200 stays.
    for (auto& w : s.userWidths.widths)
      if (w < 10 || w > 1200) w = 60;
  }
  return SYSCFG_READ_OK;
}

std::string BuildSysCfgImage(const SysSettings& s) {
  // Bytes that no block covers stay zero, and the magic goes first at offset 0 so ReadSysCfg
  // accepts the image.
  std::string image(SYSCFG_FILE_SIZE, '\0');
  auto put = [&image](size_t offset, const void* src, size_t size) { std::memcpy(image.data() + offset, src, size); };
  const int32_t magic = SYSCFG_MAGIC;
  put(0, &magic, 4);
  // Only the front of the scheme table goes here: the full table lies at its own offset.
  put(SYSCFG_OFS_SCHEME_COPY, &s.colorSchemes, SYSCFG_SCHEME_COPY_SIZE);
  put(SYSCFG_OFS_COLORS, &s.colors, sizeof s.colors);
  put(SYSCFG_OFS_BASE_FONT, &s.baseFont, sizeof s.baseFont);
  put(SYSCFG_OFS_FONTS, &s.fonts, sizeof s.fonts);
  put(SYSCFG_OFS_PARAMS, &s.params, sizeof s.params);
  put(SYSCFG_OFS_INTERVALS, &s.intervals, sizeof s.intervals);
  put(SYSCFG_OFS_PARAMS_B, &s.paramsB, sizeof s.paramsB);
  put(SYSCFG_OFS_SETUP, &s.setupFlags, sizeof s.setupFlags);
  put(SYSCFG_OFS_WARNING, &s.warning, sizeof s.warning);
  put(SYSCFG_OFS_KLINE_LAYOUT, &s.klineLayout, sizeof s.klineLayout);
  put(SYSCFG_OFS_REPORT_LAYOUT, &s.reportLayout, sizeof s.reportLayout);
  put(SYSCFG_OFS_QUOTE_BOARD, &s.quoteBoard, sizeof s.quoteBoard);
  put(SYSCFG_OFS_SCHEMES, &s.colorSchemes, sizeof s.colorSchemes);
  put(SYSCFG_OFS_USER_WIDTHS, &s.userWidths, sizeof s.userWidths);
  return image;
}

// The result is that of the atomic write of the whole image; nothing here reports a failure.
bool WriteSysCfg(const SysSettings& s, const std::string& path) {
  const std::string image = BuildSysCfgImage(s);
  return zv::WriteFileAtomic(path, image.data(), image.size());
}

void ResetCustomColumn(CustomColumnRecord& r, int k) {
  // Only the first 120 bytes are cleared, then the record is marked unused and given its fixed id
  // of the first id plus k.
  std::memset(&r, 0, 120);
  r.inUse = 0;
  r.id = CUSTOM_COLUMN_FIRST_ID + k;
}

void ResetBaseFont(LogFontRecord& f) {
  f = LogFontRecord{};
  // A positive height of 16, where the constructor's base font uses -16.
  f.lfHeight = 16;
  f.lfOutPrecision = 4;
  f.lfClipPrecision = 0;
  f.lfQuality = 2;
  f.lfPitchAndFamily = 0x22;
  std::memcpy(f.lfFaceName, kSongTi.c_str(), kSongTi.size() + 1);
}

// Twenty-five columns in board order, followed by five unused slots of -1.
const int32_t kDefaultReportColumnIds[30] = {
    COL_ROW_NUMBER, COL_CODE, COL_NAME, COL_CHANGE_PERCENT, COL_PRICE, COL_CHANGE, COL_BID_PRICE, COL_ASK_PRICE,
    COL_VOLUME, COL_CUR_VOLUME, COL_TURNOVER, COL_VOLUME_RATIO, COL_OPEN, COL_PREV_CLOSE, COL_HIGH, COL_LOW,
    COL_AMOUNT, COL_AVERAGE_PRICE, COL_AMPLITUDE, COL_ORDER_RATIO, COL_ORDER_DIFF, COL_TOTAL_BID_VOLUME,
    COL_TOTAL_ASK_VOLUME, COL_INNER_VOLUME, COL_OUTER_VOLUME, -1, -1, -1, -1, -1};

// The one-time set-up runs only while the marker is absent and then stamps it. Custom columns
// whose id does not match their position are reset on every call, for example column 3 gets the
// first id plus 3. The base font is reset on every call.
void ApplyReportLayoutDefaults(SysSettings& s) {
  ReportLayoutSettings& r = s.reportLayout;
  // The user's saved columns and widths are kept: only a layout never initialised gets the
  // fresh values (ids -1, which the board shows as its default set).
  if (r.marker != REPORT_LAYOUT_MARKER) {
    std::memset(r.pickedCaption, 0, sizeof r.pickedCaption);
    std::memcpy(r.pickedCaption, kPickedCaption.c_str(), kPickedCaption.size() + 1);
    for (auto& id : r.columnIds) id = -1;
    r.currentColumnSet = 0;
    // Every width is 70, then the row-number column narrows to 40 and column 2 widens to 75.
    for (int i = 0; i < 30; ++i) r.columnWidths[i] = 70;
    r.columnWidths[0] = 40;
    r.columnWidths[2] = 75;
    for (int k = 0; k < CUSTOM_COLUMN_COUNT; ++k) ResetCustomColumn(r.customColumns[k], k);
    r.marker = REPORT_LAYOUT_MARKER;
  }
  for (int k = 0; k < CUSTOM_COLUMN_COUNT; ++k)
    if (r.customColumns[k].id != CUSTOM_COLUMN_FIRST_ID + k) ResetCustomColumn(r.customColumns[k], k);
  ResetBaseFont(s.baseFont);
}

// ---------------------------------------------------------------------------------------
// Dump

namespace {

std::string Num(int64_t v) { return std::to_string(v); }
// "%g" gives at most six significant digits, so 0.1f prints as "0.1".
std::string Flt(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}
// Two lowercase digits per byte, in memory order: bytes 0x0A, 0xFF give "0aff".
std::string Hex(const void* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    out += digits[b[i] >> 4];
    out += digits[b[i] & 15];
  }
  return out;
}
std::string Color(uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", c);
  return buf;
}
// The fixed-size field's text, converted from GBK to UTF-8.
std::string Text(const char* field, size_t n) { return zv::GbkToUtf8(zv::FieldString(field, n)); }
// Idx("fonts", 2) gives "fonts[2]", and nesting gives names like "colorSchemes[1][3]".
std::string Idx(const std::string& name, int i) { return name + "[" + std::to_string(i) + "]"; }

void VisitFont(const std::string& n, const LogFontRecord& f, const SettingsVisitor& fn) {
  fn(n + ".height", Num(f.lfHeight));
  fn(n + ".width", Num(f.lfWidth));
  fn(n + ".escapement", Num(f.lfEscapement));
  fn(n + ".orientation", Num(f.lfOrientation));
  fn(n + ".weight", Num(f.lfWeight));
  fn(n + ".italic", Num(f.lfItalic));
  fn(n + ".underline", Num(f.lfUnderline));
  fn(n + ".strikeOut", Num(f.lfStrikeOut));
  fn(n + ".charSet", Num(f.lfCharSet));
  fn(n + ".outPrecision", Num(f.lfOutPrecision));
  fn(n + ".clipPrecision", Num(f.lfClipPrecision));
  fn(n + ".quality", Num(f.lfQuality));
  fn(n + ".pitchAndFamily", Num(f.lfPitchAndFamily));
  fn(n + ".faceName", Text(f.lfFaceName, sizeof f.lfFaceName));
}

void VisitSlot(const std::string& n, const ChartWindowSlot& s, const SettingsVisitor& fn) {
  fn(n + ".heightRatio", Flt(s.heightRatio));
  fn(n + ".indicator", Text(s.indicator, sizeof s.indicator));
}

}  // namespace

// Hands fn each setting as a dotted name and its text value, group by group in a fixed order; s is
// only read. Opaque byte groups such as viewFields, pageState and quoteBoard come out as one hex
// string each.
void VisitSettings(const SysSettings& s, const SettingsVisitor& fn) {
  for (int i = 0; i < SYS_COLOR_COUNT; ++i) fn(Idx("colors", i), Color(s.colors.colors[i]));
  VisitFont("baseFont", s.baseFont, fn);
  for (int i = 0; i < 4; ++i) VisitFont(Idx("fonts", i), s.fonts.fonts[i], fn);

  const SysParameter& p = s.params;
  fn("params.dayKeepDays", Num(p.dayKeepDays));
  fn("params.min5KeepDays", Num(p.min5KeepDays));
  fn("params.multiDayDefault", Num(p.multiDayDefault));
  fn("params.tickKeepDays", Num(p.tickKeepDays));
  fn("params.alertInterval", Num(p.alertInterval));
  fn("params.unfinishedTradeMode", Num(p.unfinishedTradeMode));
  fn("params.pickChuquan", Num(p.pickChuquan));
  fn("params.chuquanAdjustVolume", Num(p.chuquanAdjustVolume));
  fn("params.backwardChuquan", Num(p.backwardChuquan));
  fn("params.field9", Num(p.field9));
  fn("params.autoSaveParams", Num(p.autoSaveParams));
  fn("params.field11", Num(p.field11));
  fn("params.crossCursorQuote", Num(p.crossCursorQuote));
  fn("params.startAlertsAtBoot", Num(p.startAlertsAtBoot));
  fn("params.chipFromMin5", Num(p.chipFromMin5));
  fn("params.field15", Num(p.field15));
  fn("params.chipParam1", Flt(p.chipParam1));
  fn("params.chipParam2", Flt(p.chipParam2));
  fn("params.field18", Num(p.field18));

  static const char* const intervalNames[5] = {"fund", "volumeRatio", "amplitude", "riseSpeed", "turnover"};
  for (int i = 0; i < 5; ++i) fn(std::string("intervals.") + intervalNames[i], Num(s.intervals.minutes[i]));

  const SysParameterB& b = s.paramsB;
  fn("paramsB.pageInterval", Num(b.pageInterval));
  fn("paramsB.field1", Num(b.field1));
  fn("paramsB.field2", Num(b.field2));
  fn("paramsB.announcementKeepDays", Num(b.announcementKeepDays));
  fn("paramsB.middlePriceMethod", Num(b.middlePriceMethod));
  fn("paramsB.field5", Num(b.field5));
  fn("paramsB.field6", Num(b.field6));

  const SysSetupFlags& f = s.setupFlags;
  fn("setup.defaultMainChart", Num(f.defaultMainChart));
  fn("setup.multiChartLayout", Num(f.multiChartLayout));
  fn("setup.autoCloseAfterMarket", Num(f.autoCloseAfterMarket));
  fn("setup.autoFillMinutes", Num(f.autoFillMinutes));
  fn("setup.autoFillDays", Num(f.autoFillDays));
  fn("setup.showXAxis", Num(f.showXAxis));
  fn("setup.showYAxis", Num(f.showYAxis));
  fn("setup.backupAfterClose", Num(f.backupAfterClose));
  fn("setup.warningSound", Num(f.warningSound));

  fn("warning.lotThreshold", Flt(s.warning.lotThreshold));
  fn("warning.capitalPercent", Flt(s.warning.capitalPercent));
  fn("warning.amountThreshold", Flt(s.warning.amountThreshold));
  fn("warning.statMode", Num(s.warning.statMode));

  const KlineLayoutSettings& k = s.klineLayout;
  fn("klineLayout.klineWindowCount", Num(k.klineWindowCount));
  for (int i = 0; i < 5; ++i) VisitSlot(Idx("klineLayout.klineSlots", i), k.klineSlots[i], fn);
  fn("klineLayout.minuteWindowCount", Num(k.minuteWindowCount));
  for (int i = 0; i < 5; ++i) VisitSlot(Idx("klineLayout.minuteSlots", i), k.minuteSlots[i], fn);
  for (int i = 0; i < 5; ++i) fn(Idx("klineLayout.minuteSlotValues", i), Num(k.minuteSlotValues[i]));
  fn("klineLayout.field268", Num(k.field268));
  for (int i = 0; i < 4; ++i) fn(Idx("klineLayout.switches", i), Num(k.switches[i]));
  fn("klineLayout.tab5Caption", Num(k.tab5Caption));
  fn("klineLayout.tab6Caption", Num(k.tab6Caption));
  fn("klineLayout.viewFields", Hex(k.viewFields, sizeof k.viewFields));
  fn("klineLayout.sidePanelWidth", Num(k.sidePanelWidth));
  fn("klineLayout.chuquanMarker", Num(k.chuquanMarker));

  const ReportLayoutSettings& r = s.reportLayout;
  fn("reportLayout.marker", Num(r.marker));
  fn("reportLayout.pageState", Hex(r.pageState, sizeof r.pageState));
  fn("reportLayout.pickedCaption", Text(r.pickedCaption, sizeof r.pickedCaption));
  for (int i = 0; i < 30; ++i) fn(Idx("reportLayout.columnIds", i), Num(r.columnIds[i]));
  fn("reportLayout.currentColumnSet", Num(r.currentColumnSet));
  for (int i = 0; i < 30; ++i) fn(Idx("reportLayout.columnWidths", i), Num(r.columnWidths[i]));
  for (int c = 0; c < CUSTOM_COLUMN_COUNT; ++c) {
    const CustomColumnRecord& col = r.customColumns[c];
    const std::string n = Idx("reportLayout.customColumns", c);
    fn(n + ".id", Num(col.id));
    fn(n + ".formulaKind", Num(col.formulaKind));
    fn(n + ".formulaName", Text(col.formulaName, sizeof col.formulaName));
    fn(n + ".line", Num(col.line));
    fn(n + ".periodIndex", Num(col.periodIndex));
    for (int i = 0; i < 8; ++i) fn(Idx(n + ".params", i), Flt(col.params[i]));
    fn(n + ".value1", Flt(col.value1));
    fn(n + ".value2", Flt(col.value2));
    fn(n + ".relation", Num(col.relationLow));
    fn(n + ".lineName", Text(col.lineName, sizeof col.lineName));
    fn(n + ".inUse", Num(col.inUse));
  }
  fn("reportLayout.downloadAddress", Text(r.downloadAddress, sizeof r.downloadAddress));
  fn("reportLayout.tradeProgram", Text(r.tradeProgram, sizeof r.tradeProgram));
  fn("reportLayout.sortInterval", Num(r.sortInterval));
  fn("reportLayout.sectorInterval", Num(r.sectorInterval));
  fn("reportLayout.nineMarker", Num(r.nineMarker));
  // Each of the nine panes gives three values, named like "reportLayout.ninePanes[4][2]".
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 3; ++j)
      fn(Idx(Idx("reportLayout.ninePanes", i), j), Num(r.ninePanes[i].values[j]));

  fn("quoteBoard", Hex(s.quoteBoard.bytes, sizeof s.quoteBoard.bytes));
  for (int k2 = 0; k2 < COLOR_SCHEME_COUNT; ++k2)
    for (int i = 0; i < SYS_COLOR_COUNT; ++i)
      fn(Idx(Idx("colorSchemes", k2), i), Color(s.colorSchemes.schemes[k2][i]));
  for (int i = 0; i < 30; ++i) fn(Idx("userWidths", i), Num(s.userWidths.widths[i]));
}
