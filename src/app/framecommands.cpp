#include "app/framecommands.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/infopages.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "taview/klinecommands.h"

const std::vector<AcceleratorKey>& MainAccelerators() {
  using Qt::AltModifier;
  using Qt::ControlModifier;
  using Qt::NoModifier;
  using Qt::ShiftModifier;
  static const std::vector<AcceleratorKey> keys = {
      {Qt::Key_1, AltModifier, 32799},
      {Qt::Key_2, AltModifier, 32800},
      {Qt::Key_3, AltModifier, 32844},
      {Qt::Key_4, AltModifier, 32801},
      {Qt::Key_5, AltModifier, 32931},
      {Qt::Key_5, ControlModifier, 42792},
      {Qt::Key_A, ControlModifier, 32888},
      {Qt::Key_B, ControlModifier, 32923},
      {Qt::Key_C, ControlModifier, 57634},
      {Qt::Key_D, ControlModifier, 32828},
      {Qt::Key_F, ControlModifier, 32827},
      {Qt::Key_H, ControlModifier, 32971},
      {Qt::Key_I, ControlModifier, 32813},
      {Qt::Key_J, ControlModifier, 32972},
      {Qt::Key_L, ControlModifier, 42810},
      {Qt::Key_M, ControlModifier, 32842},
      {Qt::Key_M, AltModifier, 32807},
      {Qt::Key_N, ControlModifier, 32806},
      {Qt::Key_O, ControlModifier, 32817},
      {Qt::Key_P, ControlModifier, 42809},
      {Qt::Key_Q, ControlModifier, 32917},
      {Qt::Key_S, ControlModifier, 33029},
      {Qt::Key_V, ControlModifier, 57637},
      {Qt::Key_Plus, ControlModifier | Qt::KeypadModifier, 32824},
      {Qt::Key_Backspace, AltModifier, 57643},
      {Qt::Key_Delete, ShiftModifier, 57635},
      {Qt::Key_F10, NoModifier, 32816},
      {Qt::Key_F11, NoModifier, 32823},
      {Qt::Key_F12, NoModifier, 32829},
      {Qt::Key_F3, NoModifier, 32857},
      {Qt::Key_F4, NoModifier, 32858},
      {Qt::Key_F6, NoModifier, 127},
      {Qt::Key_F6, ControlModifier, 32955},
      {Qt::Key_F7, NoModifier, 42818},
      {Qt::Key_F7, ControlModifier, 32918},
      {Qt::Key_F8, NoModifier, 52797},
      {Qt::Key_Insert, ControlModifier, 57634},
      {Qt::Key_Insert, ShiftModifier, 57637},
      {Qt::Key_PageDown, ControlModifier, 32895},
      {Qt::Key_Return, ControlModifier, 57648},
      {Qt::Key_Enter, ControlModifier, 57648},
      {Qt::Key_Return, AltModifier, 32805},
      {Qt::Key_Enter, AltModifier, 32805},
      {Qt::Key_W, ControlModifier, 32973},
      {Qt::Key_X, ControlModifier, 42786},
      {Qt::Key_Y, ControlModifier, 32853},
      {Qt::Key_Z, ControlModifier, 32944},
  };
  return keys;
}

bool ChartOwnsCommand(int id, int* viewCommand) {
  // The view's command table decides; the view runs the id itself.
  if (!IsRoutedKlineCommand(id)) return false;
  if (viewCommand) *viewCommand = id;
  return true;
}

ButtonAction BarButtonAction(int id) {
  using K = ButtonAction;
  // The information table holds the titles and pages of these; the caller looks them up.
  if (((id >= 20010 && id <= 20014) || (id >= 40001 && id <= 40015)) && InfoPageOfCommand(id, nullptr, nullptr))
    return {K::InfoPage, id, nullptr};
  static const struct {
    int id;
    ButtonAction action;
  } kButtons[] = {
      {101, {K::ToolMenu, 0, nullptr}},
      {102, {K::Command, 32986, nullptr}},
      {103, {K::Command, 32989, nullptr}},
      {104, {K::Command, 32994, nullptr}},
      {105, {K::HomePage, 1, nullptr}},
      {107, {K::HomePage, 2, nullptr}},
      {108, {K::InfoPage, 31, "邮件"}},
      {2001, {K::ChartCommand, 42903, nullptr}},
      {2002, {K::ChartCommand, 32796, nullptr}},
      {2003, {K::ChartCommand, 32797, nullptr}},
      {2004, {K::ChartCommand, 32843, nullptr}},
      {2005, {K::ChartCommand, 32853, nullptr}},
      {20001, {K::Command, 32944, nullptr}},
      {20002, {K::Command, 42786, nullptr}},
      {20003, {K::Command, 32827, nullptr}},
      {20004, {K::Command, 32816, nullptr}},
      {20005, {K::Command, 32823, nullptr}},
      {20006, {K::Command, 32829, nullptr}},
      {20007, {K::Command, 32924, nullptr}},
      {20008, {K::ShortCode, 0, "6"}},
      {20009, {K::Command, 33003, nullptr}},
      {20015, {K::Command, 61460, nullptr}},
      {20017, {K::Command, 61461, nullptr}},
      {30001, {K::Command, 32863, nullptr}},
      {30002, {K::Command, 32953, nullptr}},
      {30003, {K::Command, 32839, nullptr}},
      {30004, {K::CompanyInfo, 0, nullptr}},
      {30005, {K::Command, 61463, nullptr}},
      {61454, {K::ShortCode, 0, "65"}},
      {61455, {K::ShortCode, 0, "69"}},
      {61456, {K::ShortCode, 0, "66"}},
      {61457, {K::ShortCode, 0, "60"}},
      {61458, {K::ShortCode, 0, "68"}},
      {61459, {K::ShortCode, 0, "6"}},
  };
  for (const auto& b : kButtons)
    if (b.id == id) return b.action;
  return {};
}

bool IsBarButton(int id) {
  return (id >= 101 && id <= 120) || (id >= 2001 && id <= 2100) || (id >= 20001 && id <= 20030) ||
         (id >= 30001 && id <= 30010) || (id >= 40001 && id <= 40015) || (id >= 61454 && id <= 61459);
}

bool SkinColorCommand(int id, int64_t* background, int64_t* border, int64_t* title) {
  static const struct {
    int id;
    int64_t bk, title;
  } kColors[] = {{1001, 0x333333, 0x858585}, {1002, 0x333333, 0xBCBCBC}, {1003, 0xA03333, -1}, {1004, 0x333333, 0x0000FF}};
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
  if (style <= 2) *x = 285, *y = 60;
  else if (style == 3) *x = 835, *y = 35;
  else if (style == 4) *x = 885, *y = 70;
  else if (style == 5) *x = 225, *y = 70;
  else return false;
  return true;
}

const std::vector<PeriodMenuItem>& PeriodMenuItems() {
  static const std::vector<PeriodMenuItem> items = {
      {32790, "实时行情图"}, {42902, "分笔明细图"}, {42903, "1分钟K线图"},  {0, nullptr},
      {42792, "5分钟图\tCtrl+5"}, {32793, "15分钟图"},  {32794, "30分钟图"},    {32795, "60分钟图"},
      {0, nullptr},          {32796, "日线图"},     {32797, "周线图"},      {32843, "月线图"},
      {32853, "年线图\tCtrl+Y"},  {0, nullptr},          {42912, "多日线图"},
  };
  return items;
}

namespace {

bool Fail(std::string* error, int line, const char* what) {
  if (error) *error = "第" + std::to_string(line) + "行" + what;
  return false;
}

template <typename T>
void Put(std::string& body, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  body.append(bytes, sizeof(T));
}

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
  while (start <= text.size() && lines.size() < 32) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
  if (std::sscanf(lines[0].c_str(), "%d-%d-%d %d:%d:%d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6 ||
      year < 1970 || year > 2100 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return Fail(error, 1, "不是“年-月-日 时:分:秒”");
  long market = 0;
  if (!WholeNumber(lines[1], &market) || market < -32768 || market > 65535) return Fail(error, 2, "不是整数");
  const std::time_t time = zv::MakeLocalTime(year, month, day, hour, minute, second);
  char code[10] = {}, name[32] = {};
  zv::CopyGbkField(code, sizeof code, lines[2]);
  zv::CopyGbkField(name, sizeof name, lines[3]);
  std::string out;
  Put<int16_t>(out, kTestQuoteBytes);
  Put<int32_t>(out, static_cast<int32_t>(time));
  Put<uint16_t>(out, static_cast<uint16_t>(market));
  out.append(code, sizeof code);
  out.append(name, sizeof name);
  for (int i = 0; i < 27; ++i) {
    const std::string& line = lines[static_cast<size_t>(5 + i)];
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return Fail(error, 6 + i, "缺少“=”");
    const std::string value = line.substr(eq + 1);
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == value.c_str() || *end != 0 || !std::isfinite(v)) return Fail(error, 6 + i, "的值不是数");
    Put<float>(out, static_cast<float>(v));
  }
  *body = std::move(out);
  return true;
}
