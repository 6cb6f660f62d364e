/*
 * Holds the frame's static command tables and lookups: accelerator keys, who owns each command id,
 * what each bar button does, skin colour values, the period menu's place and items, and the parser
 * for the test-quote text. Each table is a function-local static built once on first use and
 * searched linearly. OwnerOf checks the chart's routing first, then its range table, then the
 * information pages, and falls back to the frame. BuildTestQuoteBody splits and checks 32 text
 * lines, then packs them into one fixed-size binary body.
 */
#include "app/framecommands.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/infopages.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "taview/klinecommands.h"

// Several keys appear twice with different modifiers, and Return and Enter are both listed,
// because the keypad Enter reaches Qt as a key of its own.
const std::vector<AcceleratorKey>& MainAccelerators() {
  using Qt::AltModifier;
  using Qt::ControlModifier;
  using Qt::NoModifier;
  using Qt::ShiftModifier;
  static const std::vector<AcceleratorKey> keys = {
      {Qt::Key_1, AltModifier, ID_KV_ONE_WINDOW},
      {Qt::Key_2, AltModifier, ID_KV_TWO_WINDOWS},
      {Qt::Key_3, AltModifier, ID_KV_THREE_WINDOWS},
      {Qt::Key_4, AltModifier, ID_KV_FOUR_WINDOWS},
      {Qt::Key_5, AltModifier, ID_BASIC_QUOTE_FIVE_WINDOWS},
      {Qt::Key_5, ControlModifier, ID_KV_MIN5},
      {Qt::Key_A, ControlModifier, ID_ALARM_SYSTEM},
      {Qt::Key_B, ControlModifier, ID_SECTOR_MANAGE},
      {Qt::Key_C, ControlModifier, ID_EDIT_COPY},
      {Qt::Key_D, ControlModifier, ID_DATA_MANAGE},
      {Qt::Key_F, ControlModifier, ID_FORMULA_MANAGER},
      {Qt::Key_H, ControlModifier, ID_KEY_CTRL_H},
      {Qt::Key_I, ControlModifier, ID_KV_QUOTE_PANEL},
      {Qt::Key_J, ControlModifier, ID_CALCULATOR},
      {Qt::Key_L, ControlModifier, ID_KV_AXIS_LOG},
      {Qt::Key_M, ControlModifier, ID_KV_SINGLE_STOCK},
      {Qt::Key_M, AltModifier, ID_KV_MULTI_STOCK},
      {Qt::Key_N, ControlModifier, ID_KV_AXIS_PLAIN},
      {Qt::Key_O, ControlModifier, ID_SETTINGS_SHEET},
      {Qt::Key_P, ControlModifier, ID_KV_AXIS_PERCENT},
      {Qt::Key_Q, ControlModifier, ID_KV_COST_DISTRIBUTION},
      {Qt::Key_S, ControlModifier, ID_WATCH_TYPES},
      {Qt::Key_V, ControlModifier, ID_EDIT_PASTE},
      {Qt::Key_Plus, ControlModifier | Qt::KeypadModifier, ID_ZOOM_IN_KEY},
      {Qt::Key_Backspace, AltModifier, ID_EDIT_UNDO},
      {Qt::Key_Delete, ShiftModifier, ID_EDIT_CUT},
      {Qt::Key_F10, NoModifier, ID_COMPANY_INFO},
      {Qt::Key_F11, NoModifier, ID_KV_CHUQUAN},
      {Qt::Key_F12, NoModifier, ID_TRADE},
      {Qt::Key_F3, NoModifier, ID_KEY_F3},
      {Qt::Key_F4, NoModifier, ID_KEY_F4},
      {Qt::Key_F6, NoModifier, 127},
      {Qt::Key_F6, ControlModifier, ID_FORMULA_COLUMN},
      {Qt::Key_F7, NoModifier, ID_CONDITION_PICK},
      {Qt::Key_F7, ControlModifier, ID_PICK_TEST},
      {Qt::Key_F8, NoModifier, ID_SWITCH_KIND},
      {Qt::Key_Insert, ControlModifier, ID_EDIT_COPY},
      {Qt::Key_Insert, ShiftModifier, ID_EDIT_PASTE},
      {Qt::Key_PageDown, ControlModifier, ID_AUTO_PAGE},
      {Qt::Key_Return, ControlModifier, ID_NEW_CHART_WINDOW},
      {Qt::Key_Enter, ControlModifier, ID_NEW_CHART_WINDOW},
      {Qt::Key_Return, AltModifier, ID_TOGGLE_FULLSCREEN},
      {Qt::Key_Enter, AltModifier, ID_TOGGLE_FULLSCREEN},
      {Qt::Key_W, ControlModifier, ID_QUOTE_FINANCE},
      {Qt::Key_X, ControlModifier, ID_KV_DRAW_TOOLBAR},
      {Qt::Key_Y, ControlModifier, ID_KV_YEAR},
      {Qt::Key_Z, ControlModifier, ID_ADD_WATCH_ALL},
      // The chart's back and forward through what it showed, and the range before a zoom.
      {Qt::Key_Left, AltModifier, ID_KV_HISTORY_BACK},
      {Qt::Key_Right, AltModifier, ID_KV_HISTORY_FORWARD},
      {Qt::Key_0, ControlModifier, ID_KV_UNZOOM},
  };
  // The vector lives until the program ends, so callers may keep the reference.
  return keys;
}

CommandOwner OwnerOf(int id, bool chartActive) {
  // The view's command table decides; the view runs the id itself.
  if (chartActive && IsRoutedKlineCommand(id)) return CommandOwner::Chart;
  using O = CommandOwner;
  // Each entry is an inclusive range, and single commands use first == last. The first matching
  // entry wins, so where ranges overlap the earlier row decides.
  static constexpr struct {
    int first, last;  // inclusive
    CommandOwner owner;
  } kOwners[] = {
      // Every id of the bars' ranges, used or not (before the information pages: some buttons are).
      {ID_BTN_TOOL_MENU, ID_BTN_TOOL_LAST, O::Button},
      {ID_BTN_MIN1_KLINE, ID_BTN_CHART_LAST, O::Button},
      {ID_BTN_WATCH_ALL, ID_BTN_BAR_LAST, O::Button},
      {ID_BTN_BOARD, ID_BTN_NAV_LAST, O::Button},
      {ID_BTN_INFO_INDUSTRY, ID_BTN_INFO_LAST, O::Button},
      {ID_BTN_ALL_A_SHARES, ID_BTN_WATCH_LIST, O::Button},
      {ID_SKIN_COLOR1, ID_SKIN_COLOR1, O::Skin},
      {ID_SKIN_COLOR2, ID_SKIN_COLOR2, O::Skin},
      {ID_SKIN_COLOR3, ID_SKIN_COLOR3, O::Skin},
      {ID_SKIN_COLOR4, ID_SKIN_COLOR4, O::Skin},
      {ID_SKIN_THEME_FIRST, ID_SKIN_THEME_LAST, O::Skin},
      {ID_SKIN_STYLE_FIRST, ID_SKIN_STYLE_LAST, O::Skin},
      {ID_EDIT_COPY, ID_EDIT_COPY, O::Edit},
      {ID_EDIT_CUT, ID_EDIT_CUT, O::Edit},
      {ID_EDIT_PASTE, ID_EDIT_PASTE, O::Edit},
      {ID_EDIT_UNDO, ID_EDIT_UNDO, O::Edit},
      {ID_SWITCH_KIND, ID_SWITCH_KIND, O::Board},
      {ID_AUTO_PAGE, ID_AUTO_PAGE, O::Board},
      {ID_BASIC_QUOTE_FIVE_WINDOWS, ID_BASIC_QUOTE_FIVE_WINDOWS, O::Board},
      {ID_CAPITAL_STRUCTURE, ID_CAPITAL_STRUCTURE, O::Board},
      {ID_BALANCE_SHEET, ID_BALANCE_SHEET, O::Board},
      {ID_PROFIT, ID_PROFIT, O::Board},
      {ID_RESTORE_COLUMNS, ID_RESTORE_COLUMNS, O::Board},
      {ID_QUOTE_FINANCE, ID_QUOTE_FINANCE, O::Board},
      {ID_NINE_SHOW, ID_NINE_SHOW, O::Board},
      {ID_WATCH_PAGE, ID_WATCH_PAGE, O::Board},
      {ID_WATCH_PAGE_F6, ID_WATCH_PAGE_F6, O::Board},
      {ID_GRID_LINES, ID_GRID_LINES, O::Board},
      {ID_FORMULA_COLUMN, ID_FORMULA_COLUMN, O::Board},
      {ID_PAGE_EVERYDAY, ID_PAGE_EVERYDAY, O::Web},
      {ID_WEB_STOCK_SUMMARY, ID_WEB_STOCK_SUMMARY, O::Web},
      {ID_WEB_SCHOOL, ID_WEB_SCHOOL, O::Web},
      {ID_WEB_NEWS, ID_WEB_NEWS, O::Web},
      {ID_WEB_TEST_PAGE, ID_WEB_TEST_PAGE, O::Web},
      {ID_ULTRA_FORECAST, ID_ULTRA_FORECAST, O::Web},
      {ID_ULTRA_MERGERS, ID_ULTRA_MERGERS, O::Web},
      {ID_ULTRA_FUND_HOLDINGS, ID_ULTRA_FUND_HOLDINGS, O::Web},
      {ID_ULTRA_QFII, ID_ULTRA_QFII, O::Web},
      {ID_ULTRA_SOCIAL_SECURITY, ID_ULTRA_SOCIAL_SECURITY, O::Web},
      {ID_ULTRA_BROKERS, ID_ULTRA_BROKERS, O::Web},
      {ID_ULTRA_TRUSTS, ID_ULTRA_TRUSTS, O::Web},
      {ID_ULTRA_NEWS, ID_ULTRA_NEWS, O::Web},
      {ID_ULTRA_NOTICES, ID_ULTRA_NOTICES, O::Web},
      {ID_ULTRA_BLOCK_TRADES, ID_ULTRA_BLOCK_TRADES, O::Web},
      {ID_ULTRA_HOT, ID_ULTRA_HOT, O::Web},
      {ID_ULTRA_INDUSTRY, ID_ULTRA_INDUSTRY, O::Web},
      {ID_ULTRA_MARGIN, ID_ULTRA_MARGIN, O::Web},
      {ID_ULTRA_FUTURES, ID_ULTRA_FUTURES, O::Web},
  };
  // Example: ID_EDIT_COPY with chartActive false matches its own single-id row and gives Edit.
  // With chartActive true it goes to Chart instead if the view's table routes it.
  for (const auto& o : kOwners)
    if (id >= o.first && id <= o.last) return o.owner;
  // The information pages' own table holds theirs.
  if (InfoPageOfCommand(id, nullptr, nullptr)) return O::Web;
  // Everything unmatched goes to the frame.
  return O::Frame;
}

ButtonAction BarButtonAction(int id) {
  using K = ButtonAction;
  // The information table holds the titles and pages of these; the caller looks them up.
  if (((id >= ID_BTN_INFO_DAILY_STOCK && id <= ID_BTN_INFO_NOTICES) || (id >= ID_BTN_INFO_INDUSTRY && id <= ID_BTN_INFO_LAST)) && InfoPageOfCommand(id, nullptr, nullptr))
    return {K::InfoPage, id, nullptr};
  // Matched by exact id only. ShortCode rows carry the text the board runs, and several buttons
  // map to the same command or code.
  static const struct {
    int id;
    ButtonAction action;
  } kButtons[] = {
      {ID_BTN_TOOL_MENU, {K::ToolMenu, 0, nullptr}},
      {ID_BTN_DAILY_READ, {K::Command, ID_PAGE_EVERYDAY, nullptr}},
      {ID_BTN_SCHOOL, {K::Command, ID_WEB_SCHOOL, nullptr}},
      {ID_BTN_NEWS, {K::Command, ID_WEB_NEWS, nullptr}},
      {ID_BTN_HOME_PAGE1, {K::HomePage, 1, nullptr}},
      {ID_BTN_HOME_PAGE2, {K::HomePage, 2, nullptr}},
      {ID_BTN_MAIL, {K::InfoPage, 31, "邮件"}},
      {ID_BTN_MIN1_KLINE, {K::ChartCommand, ID_KV_MIN1_KLINE, nullptr}},
      {ID_BTN_DAY, {K::ChartCommand, ID_KV_DAY, nullptr}},
      {ID_BTN_WEEK, {K::ChartCommand, ID_KV_WEEK, nullptr}},
      {ID_BTN_MONTH, {K::ChartCommand, ID_KV_MONTH, nullptr}},
      {ID_BTN_YEAR, {K::ChartCommand, ID_KV_YEAR, nullptr}},
      {ID_BTN_WATCH_ALL, {K::Command, ID_ADD_WATCH_ALL, nullptr}},
      {ID_BTN_DRAW_TOOLBAR, {K::Command, ID_KV_DRAW_TOOLBAR, nullptr}},
      {ID_BTN_FORMULA, {K::Command, ID_FORMULA_MANAGER, nullptr}},
      {ID_BTN_COMPANY_INFO, {K::Command, ID_COMPANY_INFO, nullptr}},
      {ID_BTN_CHUQUAN, {K::Command, ID_KV_CHUQUAN, nullptr}},
      {ID_BTN_TRADE, {K::Command, ID_TRADE, nullptr}},
      {ID_BTN_DOWNLOAD, {K::Command, ID_DATA_DOWNLOAD, nullptr}},
      {ID_BTN_SH_A, {K::ShortCode, 0, "6"}},
      {ID_BTN_PICKER, {K::Command, ID_STOCK_PICKER, nullptr}},
      {ID_BTN_CLOSE_CHILD, {K::Command, ID_CLOSE_CHILD, nullptr}},
      {ID_BTN_PERIOD_MENU, {K::Command, ID_PERIOD_MENU, nullptr}},
      {ID_BTN_BOARD, {K::Command, ID_SHOW_BOARD, nullptr}},
      {ID_BTN_MINUTE, {K::Command, ID_CHART_MINUTE, nullptr}},
      {ID_BTN_ANALYSIS, {K::Command, ID_TECH_ANALYSIS, nullptr}},
      {ID_BTN_F10, {K::CompanyInfo, 0, nullptr}},
      {ID_BTN_REFRESH, {K::Command, ID_REFRESH_PAGE, nullptr}},
      {ID_BTN_ALL_A_SHARES, {K::ShortCode, 0, "65"}},
      {ID_BTN_FUNDS, {K::ShortCode, 0, "69"}},
      {ID_BTN_B_SHARES, {K::ShortCode, 0, "66"}},
      {ID_BTN_BONDS, {K::ShortCode, 0, "60"}},
      {ID_BTN_GROWTH_BOARD, {K::ShortCode, 0, "68"}},
      {ID_BTN_WATCH_LIST, {K::ShortCode, 0, "6"}},
  };
  for (const auto& b : kButtons)
    if (b.id == id) return b.action;
  // Unknown ids give a default action: kind None, target 0, text null.
  return {};
}

// The output pointers are written only when the id matches. On false they keep whatever the caller
// passed.
bool SkinColorCommand(int id, int64_t* background, int64_t* border, int64_t* title) {
  static const struct {
    int id;
    int64_t bk, title;
  } kColors[] = {{ID_SKIN_COLOR1, 0x333333, 0x858585},
                 {ID_SKIN_COLOR2, 0x333333, 0xBCBCBC},
                 {ID_SKIN_COLOR3, 0xA03333, -1},
                 {ID_SKIN_COLOR4, 0x333333, 0x0000FF}};
  for (const auto& c : kColors)
    if (c.id == id) {
      *background = c.bk;
      *border = 128;
      *title = c.title;
      return true;
    }
  return false;
}

bool PeriodMenuOffset(int style, int* x, int* y) {
  // Every style of 2 or less, negatives included, shares one offset. Styles above 5 return false
  // and leave x and y untouched.
  if (style <= 2) *x = 285, *y = 60;
  else if (style == 3) *x = 835, *y = 35;
  else if (style == 4) *x = 885, *y = 70;
  else if (style == 5) *x = 225, *y = 70;
  else return false;
  return true;
}

// Items are in menu order, and {0, nullptr} entries mark the separators. The tab in a text
// separates the label from the shortcut shown beside it.
const std::vector<PeriodMenuItem>& PeriodMenuItems() {
  static const std::vector<PeriodMenuItem> items = {
      {ID_KV_MINUTE_CHART, "实时行情图"}, {ID_KV_TICK_CHART, "分笔明细图"}, {ID_KV_MIN1_KLINE, "1分钟K线图"},  {0, nullptr},
      {ID_KV_MIN5, "5分钟图\tCtrl+5"}, {ID_KV_MIN15, "15分钟图"},  {ID_KV_MIN30, "30分钟图"},    {ID_KV_MIN60, "60分钟图"},
      {0, nullptr},          {ID_KV_DAY, "日线图"},     {ID_KV_WEEK, "周线图"},      {ID_KV_MONTH, "月线图"},
      {ID_KV_YEAR, "年线图\tCtrl+Y"},  {0, nullptr},          {ID_KV_MULTI_DAY, "多日线图"},
  };
  return items;
}

namespace {

// Fills the message only when error is non-null and always returns false, so a parse step can
// return it directly. The line number it gets is 1-based.
bool Fail(std::string* error, int line, const char* what) {
  if (error) *error = "第" + std::to_string(line) + "行" + what;
  return false;
}

// Appends the value's raw sizeof(T) bytes in host byte order. An int16_t adds 2 bytes and a float
// adds 4.
template <typename T>
void Put(std::string& body, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  body.append(bytes, sizeof(T));
}

// strtol skips leading whitespace; trailing spaces and tabs are skipped here. Example: "12 " gives
// 12 and true. "12x", "" and out-of-range numbers (errno set) give false, and the end != start
// check rejects text with no digits.
bool WholeNumber(const std::string& s, long* value) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtol(s.c_str(), &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  return errno == 0 && *end == 0 && end != s.c_str();
}

}  // namespace

bool BuildTestQuoteBody(const std::string& text, std::string* body, std::string* error) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Reads at most 32 lines; anything after them is ignored. The condition start <= size lets a
  // last line with no newline be read.
  while (start <= text.size() && lines.size() < 32) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Drops a trailing '\r', so CRLF text parses like LF text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty piece at the very end is not a line. Example: "a\nb\n" yields two lines, not three.
    if (end == text.size() && line.empty()) break;
    lines.push_back(std::move(line));
    start = end + 1;
  }
  if (lines.size() < 32) {
    if (error) *error = "只有" + std::to_string(lines.size()) + "行，需要32行";
    return false;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // The trailing %c must match nothing. Six conversions mean the line ends after the seconds; any
  // extra character makes seven and fails.
  if (std::sscanf(lines[0].c_str(), "%d-%d-%d %d:%d:%d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6 ||
      year < 1970 || year > 2100 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return Fail(error, 1, "不是“年-月-日 时:分:秒”");
  long market = 0;
  // Accepts both the signed and the unsigned 16-bit range. The uint16_t cast below keeps the bit
  // pattern, so -1 becomes 0xFFFF.
  if (!WholeNumber(lines[1], &market) || market < -32768 || market > 65535) return Fail(error, 2, "不是整数");
  const std::time_t time = zv::MakeLocalTime(year, month, day, hour, minute, second);
  // The fields start zero-filled, and the full 10 and 32 bytes are appended whatever the copied
  // length.
  char code[10] = {}, name[32] = {};
  zv::CopyGbkField(code, sizeof code, lines[2]);
  zv::CopyGbkField(name, sizeof name, lines[3]);
  std::string out;
  // 2 + 4 + 2 + 10 + 32 + 27 × 4 = 158 bytes, the size written at the start of the body.
  Put<int16_t>(out, kTestQuoteBytes);
  Put<int32_t>(out, static_cast<int32_t>(time));
  Put<uint16_t>(out, static_cast<uint16_t>(market));
  out.append(code, sizeof code);
  out.append(name, sizeof name);
  for (int i = 0; i < 27; ++i) {
    const std::string& line = lines[static_cast<size_t>(5 + i)];
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return Fail(error, 6 + i, "缺少“=”");
    // Only the text after the first '=' is parsed; the key before it is not checked.
    const std::string value = line.substr(eq + 1);
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Rejects empty values, trailing text other than spaces and tabs, and infinities or NaN.
    if (end == value.c_str() || *end != 0 || !std::isfinite(v)) return Fail(error, 6 + i, "的值不是数");
    Put<float>(out, static_cast<float>(v));
  }
  *body = std::move(out);
  return true;
}
