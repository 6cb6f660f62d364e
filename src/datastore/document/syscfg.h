#pragma once
// The settings groups the document keeps in "cfg\sysCfg.dat": one fixed-layout binary file,
// read once at start and rewritten whole at close.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "datastore/records.h"

constexpr int32_t SYSCFG_MAGIC = 0x03EC029D;  // 65798813
constexpr size_t SYSCFG_FILE_SIZE = 6374;

// File offsets of the groups.
constexpr size_t SYSCFG_OFS_SCHEME_COPY = 16;    // first 576 bytes of the scheme table
constexpr size_t SYSCFG_SCHEME_COPY_SIZE = 576;
constexpr size_t SYSCFG_OFS_COLORS = 592;
constexpr size_t SYSCFG_OFS_BASE_FONT = 728;
constexpr size_t SYSCFG_OFS_FONTS = 848;
constexpr size_t SYSCFG_OFS_PARAMS = 1088;
constexpr size_t SYSCFG_OFS_INTERVALS = 1204;
constexpr size_t SYSCFG_OFS_PARAMS_B = 1264;
constexpr size_t SYSCFG_OFS_SETUP = 1332;
constexpr size_t SYSCFG_OFS_WARNING = 1408;
constexpr size_t SYSCFG_OFS_KLINE_LAYOUT = 1464;
constexpr size_t SYSCFG_OFS_REPORT_LAYOUT = 1832;
constexpr size_t SYSCFG_OFS_QUOTE_BOARD = 4072;
constexpr size_t SYSCFG_OFS_SCHEMES = 4622;
constexpr size_t SYSCFG_OFS_USER_WIDTHS = 6254;

// All groups, as the document holds them. A new object carries the defaults used when the
// file is missing (the document's constructor values and the implementation's choices).
// Aligned, with the odd-sized quote-board block last, so that every int field of the packed
// groups sits on its natural boundary and may be used through references.
struct alignas(4) SysSettings {
  ColorSchemeTable colorSchemes;
  SysColorTable colors;
  LogFontRecord baseFont;
  SysFontTable fonts;
  SysParameter params;          // parameters A
  RealtimeIntervals intervals;
  SysParameterB paramsB;
  SysSetupFlags setupFlags;     // SysSetupFlags B
  WarningRatioSettings warning;
  KlineLayoutSettings klineLayout;
  ReportLayoutSettings reportLayout;
  UserColumnWidths userWidths;
  QuoteBoardBlock quoteBoard;

  SysSettings();
};

enum SysCfgRead {
  SYSCFG_READ_OK = 0,         // read (possibly a short file: complete groups taken)
  SYSCFG_READ_MISSING = 1,    // no file, or too short to hold the magic: nothing read
  SYSCFG_READ_BAD_MAGIC = 2,  // not a settings file: nothing read
  SYSCFG_READ_IO_ERROR = 3,   // the file could not be read: nothing read
};

// Reads the file into the groups. Groups, and parts of a group, that the file does not hold
// keep their values. With repair, the load repairs follow (chart layout, font 1, user column
// widths outside 10..1200 become 60).
SysCfgRead ReadSysCfg(SysSettings& s, const std::string& path, bool repair = true);
// The file image the writer produces: exactly SYSCFG_FILE_SIZE bytes, gaps zero.
std::string BuildSysCfgImage(const SysSettings& s);
// Replaces the file whole (through a temporary, so a failed write never leaves it truncated).
bool WriteSysCfg(const SysSettings& s, const std::string& path);

// The quote board's default column set: ReportColumnIds, -1 after the last.
extern const int32_t kDefaultReportColumnIds[30];

// The report layout defaults and repairs applied after every load, file or not.
void ApplyReportLayoutDefaults(SysSettings& s);
// Clears custom column record k: its first 120 bytes and in-use word, id 9000 + k.
void ResetCustomColumn(CustomColumnRecord& r, int k);
// The base font as every load leaves it: height 16, "宋体", the fixed precisions.
void ResetBaseFont(LogFontRecord& f);

// Visits every field of every group as name=value text (UTF-8 for GBK strings).
using SettingsVisitor = std::function<void(const std::string& name, const std::string& value)>;
void VisitSettings(const SysSettings& s, const SettingsVisitor& fn);

static_assert(offsetof(SysSettings, reportLayout) % 4 == 0 && offsetof(SysSettings, userWidths) % 4 == 0 &&
              offsetof(SysSettings, klineLayout) % 4 == 0 && offsetof(SysSettings, warning) % 4 == 0);
