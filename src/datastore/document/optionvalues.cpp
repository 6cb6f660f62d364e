/*
 * Moves the options sheet's values between the document's SysSettings and plain copies.
 * ReadParamValues, ReadSetupValues and FaceOf take the copies when the sheet opens. CFaceSchemes
 * switches colour schemes on its own face copy, and CheckParamText checks each parameter field's
 * text against its kParamFields entry. CommitOptions writes all three copies back on OK. The
 * keep-day limits are translated both ways: the page shows 0 where the document stores 60000.
 */
#include "datastore/document/optionvalues.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/format.h"
#include "platform/gbk.h"

// Ordered as the scheme combo's entries: index 0 is the user's own scheme, and preset index s
// reads the document's colorSchemes.schemes[s - 1].
const char* const kFaceSchemeNames[FACE_SCHEME_COUNT] = {"自定义", "红黑", "白黑", "蓝白", "绿白",
                                                         "黑白",   "海蓝", "青绿", "浅灰"};

const char* const kFaceItemNames[FACE_ITEM_COUNT] = {
    "背景",        "图形文字 ",    "坐标",         "阳线",         "阴线",       "美国线",     "趋势线",
    "指标线1",     "指标线2",      "指标线3",      "指标线4",      "指标线5",    "指标线6",    "显示牌上涨字",
    "显示牌平盘字", "显示牌下跌字", "显示牌高亮条", "显示牌框线",   "显示牌背景", "历史回忆背景"};

namespace {

// Byte copies sized by FaceValues' own arrays, so the settings' colour and font arrays must be at
// least that large.
FaceValues FaceOf(const SysSettings& doc) {
  FaceValues v;
  std::memcpy(v.colors, doc.colors.colors, sizeof v.colors);
  std::memcpy(v.fonts, doc.fonts.fonts, sizeof v.fonts);
  return v;
}

// The pair round-trips the page's "no limit". A stored 60000 shows as 0, and a page 0 is stored as
// 60000, while any other value, say 365, passes through unchanged. A stored 0 therefore reads as 0
// and is written back as 60000.
int32_t LimitToPage(int32_t v) { return v == 60000 ? 0 : v; }
int32_t LimitToDoc(int32_t v) { return v == 0 ? 60000 : v; }

}  // namespace

// m_custom starts as the document's own values and m_nScheme as 0, so the sheet opens on the
// user's scheme.
CFaceSchemes::CFaceSchemes(const SysSettings& doc) : m_doc(doc), m_values(FaceOf(doc)), m_custom(m_values) {}

// Trace: from scheme 0, Select(3) first saves m_values into m_custom and then loads preset row 2.
// A later Select(0) restores the saved copy, so edits made under the user's scheme survive a visit
// to a preset. An s of 9 or more returns false before anything changes. A negative s leaves the
// values as they are, records s and returns false.
bool CFaceSchemes::Select(int s) {
  if (s >= FACE_SCHEME_COUNT) return false;
  if (m_nScheme == 0) m_custom = m_values;
  const bool changed = s >= 0;
  if (s == 0) {
    m_values = m_custom;
  } else if (s > 0) {
    // Preset rows have no entry for scheme 0, hence s - 1. Only fonts 0 and 1 are reset from the
    // document; fonts 2 and 3 keep their current values.
    std::memcpy(m_values.colors, m_doc.colorSchemes.schemes[s - 1], sizeof m_values.colors);
    m_values.fonts[0] = m_doc.fonts.fonts[0];
    m_values.fonts[1] = m_doc.fonts.fonts[1];
  }
  m_nScheme = s;
  return changed;
}

// A field-by-field copy under the page's names. The five interval minutes keep the settings
// array's order: money, volume ratio, amplitude, rise speed and turnover. The keep-day limits pass
// through LimitToPage.
ParamValues ReadParamValues(const SysSettings& doc) {
  ParamValues v{};
  const SysParameter& a = doc.params;
  v.moneyMinutes = doc.intervals.minutes[0];
  v.volRatioMinutes = doc.intervals.minutes[1];
  v.amplitudeMinutes = doc.intervals.minutes[2];
  v.riseSpeedMinutes = doc.intervals.minutes[3];
  v.turnoverMinutes = doc.intervals.minutes[4];
  v.pageSeconds = doc.paramsB.pageInterval;
  v.dayKeepDays = LimitToPage(a.dayKeepDays);
  v.tickKeepDays = LimitToPage(a.tickKeepDays);
  v.min5KeepDays = LimitToPage(a.min5KeepDays);
  v.noticeKeepDays = LimitToPage(doc.paramsB.announcementKeepDays);
  v.multiDayDefault = a.multiDayDefault;
  v.midPriceMethod = doc.paramsB.middlePriceMethod;
  v.openTradeMode = a.unfinishedTradeMode;
  v.alarmSeconds = a.alertInterval;
  v.lotsThreshold = doc.warning.lotThreshold;
  v.floatPercent = doc.warning.capitalPercent;
  v.amountThreshold = doc.warning.amountThreshold;
  v.statMode = doc.warning.statMode;
  // FieldString is bounded by the field's size, so the read stays within the field.
  v.downloadUrl = zv::FieldString(doc.reportLayout.downloadAddress, sizeof doc.reportLayout.downloadAddress);
  v.tradeProgram = zv::FieldString(doc.reportLayout.tradeProgram, sizeof doc.reportLayout.tradeProgram);
  v.sortSeconds = doc.reportLayout.sortInterval;
  v.sectorIndexTicks = doc.reportLayout.sectorInterval;
  // Zero chip parameters show as 0.1 and 0.5. Because CommitOptions writes the page's values back,
  // a stored 0 becomes 0.1 or 0.5 after OK.
  v.distRatio1 = a.chipParam1 == 0 ? 0.1f : a.chipParam1;
  v.distRatio2 = a.chipParam2 == 0 ? 0.5f : a.chipParam2;
  return v;
}

// The sixteen flags come from two groups, setupFlags and params, so each flag must be read from
// the same group CommitOptions writes it to.
SetupValues ReadSetupValues(const SysSettings& doc) {
  SetupValues v{};
  const SysSetupFlags& f = doc.setupFlags;
  const SysParameter& a = doc.params;
  v.alarmRatioSound = f.warningSound;
  v.backupAfterClose = f.backupAfterClose;
  v.autoCloseAfter20Min = f.autoCloseAfterMarket;
  v.autoFillDayLine = f.autoFillDays;
  v.showXAxis = f.showXAxis;
  v.showYAxis = f.showYAxis;
  v.autoSaveIndicatorParams = a.autoSaveParams;
  v.min5CostDistribution = a.chipFromMin5;
  v.pickExRights = a.pickChuquan;
  v.crossCursorQuote = a.crossCursorQuote;
  v.alarmAtStart = a.startAlertsAtBoot;
  v.exRightsAdjustVolume = a.chuquanAdjustVolume;
  v.backwardExRights = a.backwardChuquan;
  v.autoFillMinuteLine = f.autoFillMinutes;
  v.mainChartStyle = f.defaultMainChart;
  v.multiChartCount = f.multiChartLayout;
  return v;
}

// Mirrors the three readers field for field. Reading and then committing unchanged values leaves
// the document as it was, except that a stored 0 limit becomes 60000 and zero chip parameters
// become 0.1 and 0.5.
void CommitOptions(SysSettings& doc, const FaceValues& face, const ParamValues& p, const SetupValues& s) {
  std::memcpy(doc.colors.colors, face.colors, sizeof face.colors);
  std::memcpy(doc.fonts.fonts, face.fonts, sizeof face.fonts);

  SysSetupFlags& f = doc.setupFlags;
  SysParameter& a = doc.params;
  f.warningSound = s.alarmRatioSound;
  f.backupAfterClose = s.backupAfterClose;
  f.autoCloseAfterMarket = s.autoCloseAfter20Min;
  f.autoFillDays = s.autoFillDayLine;
  f.showXAxis = s.showXAxis;
  f.showYAxis = s.showYAxis;
  a.autoSaveParams = s.autoSaveIndicatorParams;
  a.chipFromMin5 = s.min5CostDistribution;
  a.pickChuquan = s.pickExRights;
  a.crossCursorQuote = s.crossCursorQuote;
  a.startAlertsAtBoot = s.alarmAtStart;
  a.chuquanAdjustVolume = s.exRightsAdjustVolume;
  a.backwardChuquan = s.backwardExRights;
  f.autoFillMinutes = s.autoFillMinuteLine;
  f.defaultMainChart = s.mainChartStyle;
  f.multiChartLayout = s.multiChartCount;

  doc.intervals.minutes[0] = p.moneyMinutes;
  doc.intervals.minutes[1] = p.volRatioMinutes;
  doc.intervals.minutes[2] = p.amplitudeMinutes;
  doc.intervals.minutes[3] = p.riseSpeedMinutes;
  doc.intervals.minutes[4] = p.turnoverMinutes;
  doc.paramsB.pageInterval = p.pageSeconds;
  a.dayKeepDays = LimitToDoc(p.dayKeepDays);
  a.tickKeepDays = LimitToDoc(p.tickKeepDays);
  a.min5KeepDays = LimitToDoc(p.min5KeepDays);
  doc.paramsB.announcementKeepDays = LimitToDoc(p.noticeKeepDays);
  a.multiDayDefault = p.multiDayDefault;
  doc.paramsB.middlePriceMethod = p.midPriceMethod;
  a.unfinishedTradeMode = p.openTradeMode;
  a.alertInterval = p.alarmSeconds;
  doc.warning.lotThreshold = p.lotsThreshold;
  doc.warning.capitalPercent = p.floatPercent;
  doc.warning.amountThreshold = p.amountThreshold;
  doc.warning.statMode = p.statMode;
  // Text goes back through CopyGbkField, bounded by the destination field's size.
  zv::CopyGbkField(doc.reportLayout.downloadAddress, sizeof doc.reportLayout.downloadAddress, p.downloadUrl);
  zv::CopyGbkField(doc.reportLayout.tradeProgram, sizeof doc.reportLayout.tradeProgram, p.tradeProgram);
  doc.reportLayout.sortInterval = p.sortSeconds;
  doc.reportLayout.sectorInterval = p.sectorIndexTicks;
  a.chipParam1 = p.distRatio1;
  a.chipParam2 = p.distRatio2;
}

// One spec per parameter field, in the page's exchange order. min and max are the range for
// IntRange and FloatRange and the longest GBK length for Text; Int and Combo ignore both.
const ParamFieldSpec kParamFields[PARAM_FIELD_COUNT] = {
    {1045, ParamCheck::IntRange, 5, 60},       {1048, ParamCheck::IntRange, 5, 60},
    {1015, ParamCheck::IntRange, 1, 10000},    {1056, ParamCheck::IntRange, 0, 60000},
    {1057, ParamCheck::IntRange, 0, 60000},    {1058, ParamCheck::IntRange, 0, 60000},
    {1055, ParamCheck::Int, 0, 0},             {1064, ParamCheck::Combo, 0, 4},
    {1059, ParamCheck::Combo, 0, 2},           {1046, ParamCheck::IntRange, 5, 60},
    {1047, ParamCheck::IntRange, 5, 60},       {1063, ParamCheck::IntRange, 5, 60},
    {1060, ParamCheck::IntRange, 1, 10000},    {1193, ParamCheck::IntRange, 0, 60000},
    {1041, ParamCheck::FloatRange, 1, 9000000}, {1016, ParamCheck::FloatRange, 0, 100},
    {1017, ParamCheck::FloatRange, 0, 9000000}, {1003, ParamCheck::Combo, 0, 2},
    {1200, ParamCheck::Text, 0, 100},          {1018, ParamCheck::IntRange, 5, 60},
    {1019, ParamCheck::IntRange, 1, 12},       {1042, ParamCheck::Text, 0, 200},
};

// Only spaces are trimmed. The value is written only on success, so on failure the caller's value
// is unchanged and message holds the text to show. Trace: " 15 " against IntRange 5..60 gives 15;
// "15a" fails because the parse stops before the end; "4" parses but is out of range.
bool CheckParamText(const ParamFieldSpec& spec, const std::string& text, double& value, std::string& message) {
  std::string t = text;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  switch (spec.check) {
    case ParamCheck::Text:
      // The length is counted in GBK bytes, so with max 100 at most 50 Chinese characters fit.
      if (zv::Utf8ToGbk(text).size() > spec.max) {
        message = zv::Format("请输入不超过 %d 个字符。", static_cast<int>(spec.max));
        return false;
      }
      return true;
    // A combo's selection needs no parse, so it always passes.
    case ParamCheck::Combo: return true;
    case ParamCheck::Int:
    case ParamCheck::IntRange: {
      int v = 0;
      const char* end = t.data() + t.size();
      auto [p, ec] = std::from_chars(t.data(), end, v);
      // An empty text, a value too large for int, or trailing characters all give the same
      // message. Plain Int accepts any int.
      if (t.empty() || ec != std::errc() || p != end) {
        message = "请输入一个整数。";
        return false;
      }
      if (spec.check == ParamCheck::IntRange && (v < spec.min || v > spec.max)) {
        message = zv::Format("请输入一个介于 %d 和 %d 之间的整数。", static_cast<int>(spec.min), static_cast<int>(spec.max));
        return false;
      }
      value = v;
      return true;
    }
    case ParamCheck::FloatRange: {
      double v = 0;
      const char* end = t.data() + t.size();
      auto [p, ec] = std::from_chars(t.data(), end, v);
      // from_chars also parses "inf" and "nan", so isfinite is what rejects them.
      if (t.empty() || ec != std::errc() || p != end || !std::isfinite(v)) {
        message = "请输入一个数字。";
        return false;
      }
      if (v < spec.min || v > spec.max) {
        message = zv::Format("请输入一个介于 %g 和 %g 之间的数字。", spec.min, spec.max);
        return false;
      }
      value = v;
      return true;
    }
  }
  // Reached only by a check value outside the five enumerators.
  return false;
}
