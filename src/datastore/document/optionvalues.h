#pragma once
// The options sheet's values without a window: the copies its pages take of the document's
// settings, the appearance page's scheme switching, the parameter page's checks and the commit
// of OK. The sheet's widgets only show and edit these.
#include <cstdint>
#include <string>

#include "datastore/document/syscfg.h"

// The appearance page's copies.
struct FaceValues {
  uint32_t colors[SYS_COLOR_COUNT];
  LogFontRecord fonts[4];
};

// The appearance page's scheme combo: entry 0 "自定义" is the user's own, 1..8 the presets.
class CFaceSchemes {
 public:
  explicit CFaceSchemes(const SysSettings& doc);
  FaceValues& Values() { return m_values; }
  const FaceValues& Values() const { return m_values; }
  int Scheme() const { return m_nScheme; }
  // Leaving "自定义" keeps its colours and fonts; coming back restores them; a preset takes
  // its 34 colours and the document's fonts 0 and 1. False (nothing changed) for s < 0.
  bool Select(int s);

 private:
  const SysSettings& m_doc;
  FaceValues m_values;
  FaceValues m_custom;
  int m_nScheme = 0;
};

constexpr int FACE_SCHEME_COUNT = 9;
extern const char* const kFaceSchemeNames[FACE_SCHEME_COUNT];  // UTF-8
constexpr int FACE_ITEM_COUNT = 20;
extern const char* const kFaceItemNames[FACE_ITEM_COUNT];      // UTF-8

// The system parameter page's fields under the page's names (keeping limits as the page shows
// them: 0 = no limit).
struct ParamValues {
  int32_t moneyMinutes, turnoverMinutes, pageSeconds, dayKeepDays, tickKeepDays, min5KeepDays, multiDayDefault,
      midPriceMethod, openTradeMode, volRatioMinutes, amplitudeMinutes, riseSpeedMinutes, alarmSeconds,
      noticeKeepDays;
  float lotsThreshold, floatPercent, amountThreshold;
  int32_t statMode;
  std::string downloadUrl;  // GBK
  int32_t sortSeconds, sectorIndexTicks;
  std::string tradeProgram;  // GBK
  float distRatio2, distRatio1;
};

// The setup page's sixteen flags.
struct SetupValues {
  int32_t alarmRatioSound, backupAfterClose, autoCloseAfter20Min, autoFillDayLine, showXAxis, showYAxis,
      autoSaveIndicatorParams, min5CostDistribution, pickExRights, crossCursorQuote, alarmAtStart,
      exRightsAdjustVolume, backwardExRights, autoFillMinuteLine, mainChartStyle, multiChartCount;
};

ParamValues ReadParamValues(const SysSettings& doc);
SetupValues ReadSetupValues(const SysSettings& doc);

// OK of the sheet: colours, fonts, setup flags and parameters into the document's groups
// (limits of 0 stored as 60000).
void CommitOptions(SysSettings& doc, const FaceValues& face, const ParamValues& params, const SetupValues& setup);

// One field of the parameter page's data exchange, in the page's order.
enum class ParamCheck { Int, IntRange, FloatRange, Combo, Text };
struct ParamFieldSpec {
  int controlId;
  ParamCheck check;
  double min, max;  // range, or the longest text
};
constexpr int PARAM_FIELD_COUNT = 22;
extern const ParamFieldSpec kParamFields[PARAM_FIELD_COUNT];

// Parses and checks one field's text; on failure the message to show (UTF-8).
bool CheckParamText(const ParamFieldSpec& spec, const std::string& text, double& value, std::string& message);
