/*
 * Builds the built-in formulas from three constant tables: 22 indicators, 11 screening conditions
 * and 5 K-line patterns. FormulasOf picks the table for a formula kind. AppendSystemFormulas turns
 * each row into a new CFormularContent with systemFlag 1, converting name, description and group
 * from UTF-8 to GBK. It then sorts the new formulas by name and appends them to the caller's list.
 * SystemFormulaCount reports a table's row count without building anything. The read-only tables
 * are the only state, so each append makes fresh objects.
 */
#include "formula/systemformulas.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "formula/formularref.h"
#include "platform/gbk.h"

// Indicators written in the formula language from their textbook definitions. The
// list is in ascending name order, as the document keeps its lists.

namespace {

// One parameter: the name the source refers to, and the range and default copied into the
// formula's block; the default also becomes the trial value.
struct SystemParam {
  const char* name;
  // There is no step here: every parameter made from these rows gets step 1.
  float minValue, maxValue, defaultValue;
};

// One table row, copied field by field by AppendSystemFormulas. Members a row leaves out (unused
// params, lines) are value-initialized, so they are null or zero.
struct SystemFormula {
  const char* name;
  const char* description;  // UTF-8, as are the name and the group
  const char* group;
  // Copied to m_block.mainChart; among the indicators it is 1 only for BBI, BOLL, EXPMA and MA.
  int mainChart;
  // Only the first paramCount entries of params are read; there are at most 4.
  int paramCount;
  SystemParam params[4];
  // The first lineCount values go to m_block.lines, and later slots get -1e21f. Example: RSI has 3
  // lines, 20, 50 and 80.
  int lineCount;
  float lines[3];
  // Formula-language text with statements separated by "\n". Each source in the three tables is
  // ASCII, so it is stored without conversion and GBK holds it byte for byte.
  const char* source;
};

// Every indicator row has at least one parameter. lineCount is non-zero only for BIAS, CCI, KDJ,
// MACD, MTM, PSY, ROC, RSI and WR. Row order does not reach the list, as AppendSystemFormulas
// sorts what it builds.
const SystemFormula kIndicators[] = {
    {"ARBR",
     "人气意愿指标",
     "能量指标",
     0,
     1,
     {{"N", 2.0f, 300.0f, 26.0f}},
     0,
     {},
     "AR:SUM(HIGH-OPEN,N)/SUM(OPEN-LOW,N)*100;\nBR:SUM(MAX(0,HIGH-REF(CLOSE,1)),N)/"
     "SUM(MAX(0,REF(CLOSE,1)-LOW),N)*100;"},
    {"BBI",
     "多空指数",
     "趋势指标",
     1,
     4,
     {{"M1", 1.0f, 100.0f, 3.0f}, {"M2", 1.0f, 100.0f, 6.0f}, {"M3", 1.0f, 100.0f, 12.0f}, {"M4", 1.0f, 100.0f, 24.0f}},
     0,
     {},
     "BBI:(MA(CLOSE,M1)+MA(CLOSE,M2)+MA(CLOSE,M3)+MA(CLOSE,M4))/4;"},
    {"BIAS",
     "乖离率",
     "超买超卖",
     0,
     3,
     {{"N1", 1.0f, 300.0f, 6.0f}, {"N2", 1.0f, 300.0f, 12.0f}, {"N3", 1.0f, 300.0f, 24.0f}},
     1,
     {0.0f},
     "BIAS1:(CLOSE-MA(CLOSE,N1))/MA(CLOSE,N1)*100;\nBIAS2:(CLOSE-MA(CLOSE,N2))/"
     "MA(CLOSE,N2)*100;\nBIAS3:(CLOSE-MA(CLOSE,N3))/MA(CLOSE,N3)*100;"},
    {"BOLL",
     "布林线",
     "压力支撑",
     1,
     2,
     {{"M", 2.0f, 120.0f, 20.0f}, {"P", 1.0f, 10.0f, 2.0f}},
     0,
     {},
     "BOLL:MA(CLOSE,M);\nUB:BOLL+P*STD(CLOSE,M);\nLB:BOLL-P*STD(CLOSE,M);"},
    {"CCI",
     "顺势指标",
     "超买超卖",
     0,
     1,
     {{"N", 2.0f, 100.0f, 14.0f}},
     2,
     {-100.0f, 100.0f},
     "TYP:=(HIGH+LOW+CLOSE)/3;\nCCI:(TYP-MA(TYP,N))/(0.015*AVEDEV(TYP,N));"},
    {"CR",
     "带状能量线",
     "能量指标",
     0,
     1,
     {{"N", 2.0f, 300.0f, 26.0f}},
     0,
     {},
     "MID:=REF(HIGH+LOW,1)/2;\nCR:SUM(MAX(0,HIGH-MID),N)/SUM(MAX(0,MID-LOW),N)*100;"},
    {"DMA",
     "平均差",
     "趋势指标",
     0,
     3,
     {{"N1", 2.0f, 60.0f, 10.0f}, {"N2", 2.0f, 250.0f, 50.0f}, {"M", 1.0f, 100.0f, 10.0f}},
     0,
     {},
     "DIF:MA(CLOSE,N1)-MA(CLOSE,N2);\nDIFMA:MA(DIF,M);"},
    {"DMI",
     "趋向指标",
     "趋势指标",
     0,
     2,
     {{"N", 2.0f, 100.0f, 14.0f}, {"M", 1.0f, 100.0f, 6.0f}},
     0,
     {},
     "TR:=SUM(MAX(MAX(HIGH-LOW,ABS(HIGH-REF(CLOSE,1))),ABS(LOW-REF(CLOSE,1))),N);\nHD:=HIGH-REF(HIGH,1);\nLD:=REF(LOW,"
     "1)-LOW;\nDMP:=SUM(IF(HD>0 AND HD>LD,HD,0),N);\nDMM:=SUM(IF(LD>0 AND "
     "LD>HD,LD,0),N);\nPDI:DMP*100/TR;\nMDI:DMM*100/TR;\nADX:MA(ABS(MDI-PDI)/(MDI+PDI)*100,M);\nADXR:(ADX+REF(ADX,M))/"
     "2;"},
    {"EXPMA",
     "指数平均线",
     "趋势指标",
     1,
     2,
     {{"M1", 1.0f, 250.0f, 12.0f}, {"M2", 1.0f, 250.0f, 50.0f}},
     0,
     {},
     "EXP1:EMA(CLOSE,M1);\nEXP2:EMA(CLOSE,M2);"},
    {"KDJ",
     "随机指标",
     "超买超卖",
     0,
     3,
     {{"N", 1.0f, 100.0f, 9.0f}, {"M1", 2.0f, 40.0f, 3.0f}, {"M2", 2.0f, 40.0f, 3.0f}},
     2,
     {20.0f, 80.0f},
     "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\nK:SMA(RSV,M1,1);\nD:SMA(K,M2,1);\nJ:3*K-2*D;"},
    {"MA",
     "移动平均线",
     "趋势指标",
     1,
     4,
     {{"M1", 1.0f, 250.0f, 5.0f},
      {"M2", 1.0f, 250.0f, 10.0f},
      {"M3", 1.0f, 250.0f, 20.0f},
      {"M4", 1.0f, 250.0f, 60.0f}},
     0,
     {},
     "MA1:MA(CLOSE,M1);\nMA2:MA(CLOSE,M2);\nMA3:MA(CLOSE,M3);\nMA4:MA(CLOSE,M4);"},
    {"MACD",
     "指数平滑异同平均线",
     "趋势指标",
     0,
     3,
     {{"SHORT", 2.0f, 200.0f, 12.0f}, {"LONG", 2.0f, 200.0f, 26.0f}, {"MID", 2.0f, 200.0f, 9.0f}},
     1,
     {0.0f},
     "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\nDEA:EMA(DIF,MID);\nMACD:(DIF-DEA)*2,COLORSTICK;"},
    {"MTM",
     "动量线",
     "超买超卖",
     0,
     2,
     {{"N", 1.0f, 100.0f, 12.0f}, {"M", 1.0f, 100.0f, 6.0f}},
     1,
     {0.0f},
     "MTM:CLOSE-REF(CLOSE,N);\nMTMMA:MA(MTM,M);"},
    {"OBV",
     "累积能量线",
     "能量指标",
     0,
     1,
     {{"M", 2.0f, 100.0f, 30.0f}},
     0,
     {},
     "OBV:SUM(IF(CLOSE>REF(CLOSE,1),VOL,IF(CLOSE<REF(CLOSE,1),-VOL,0)),0);\nMAOBV:MA(OBV,M);"},
    {"PSY",
     "心理线",
     "超买超卖",
     0,
     2,
     {{"N", 2.0f, 100.0f, 12.0f}, {"M", 2.0f, 100.0f, 6.0f}},
     2,
     {25.0f, 75.0f},
     "PSY:COUNT(CLOSE>REF(CLOSE,1),N)/N*100;\nPSYMA:MA(PSY,M);"},
    {"ROC",
     "变动率指标",
     "超买超卖",
     0,
     2,
     {{"N", 1.0f, 100.0f, 12.0f}, {"M", 1.0f, 50.0f, 6.0f}},
     1,
     {0.0f},
     "ROC:100*(CLOSE-REF(CLOSE,N))/REF(CLOSE,N);\nMAROC:MA(ROC,M);"},
    {"RSI",
     "相对强弱指标",
     "超买超卖",
     0,
     3,
     {{"N1", 2.0f, 100.0f, 6.0f}, {"N2", 2.0f, 100.0f, 12.0f}, {"N3", 2.0f, 100.0f, 24.0f}},
     3,
     {20.0f, 50.0f, 80.0f},
     "LC:=REF(CLOSE,1);\nRSI1:SMA(MAX(CLOSE-LC,0),N1,1)/SMA(ABS(CLOSE-LC),N1,1)*100;\nRSI2:SMA(MAX(CLOSE-LC,0),N2,1)/"
     "SMA(ABS(CLOSE-LC),N2,1)*100;\nRSI3:SMA(MAX(CLOSE-LC,0),N3,1)/SMA(ABS(CLOSE-LC),N3,1)*100;"},
    {"TRIX",
     "三重指数平滑平均线",
     "趋势指标",
     0,
     2,
     {{"N", 3.0f, 100.0f, 12.0f}, {"M", 1.0f, 100.0f, 9.0f}},
     0,
     {},
     "TR:=EMA(EMA(EMA(CLOSE,N),N),N);\nTRIX:(TR-REF(TR,1))/REF(TR,1)*100;\nMATRIX:MA(TRIX,M);"},
    {"VOL",
     "成交量",
     "成交量",
     0,
     2,
     {{"M1", 1.0f, 250.0f, 5.0f}, {"M2", 1.0f, 250.0f, 10.0f}},
     0,
     {},
     "VOLUME1:VOL,VOLSTICK;\nMAVOL1:MA(VOL,M1);\nMAVOL2:MA(VOL,M2);"},
    // A price profile: each period's volume spread evenly over its low..high, summed over the
    // last M and the last N periods up to the cursor; the chart draws it beside the price scale.
    {"VPROFILE",
     "成交量价格分布",
     "成交量",
     0,
     2,
     {{"M", 2.0f, 250.0f, 10.0f}, {"N", 5.0f, 500.0f, 60.0f}},
     0,
     {},
     "VPL:DEPLOYSUM(VOL,N),STICK;\nVPS:DEPLOYSUM(VOL,M);"},
    {"VR",
     "成交量变异率",
     "能量指标",
     0,
     1,
     {{"N", 5.0f, 300.0f, 26.0f}},
     0,
     {},
     "TH:=SUM(IF(CLOSE>REF(CLOSE,1),VOL,0),N);\nTL:=SUM(IF(CLOSE<REF(CLOSE,1),VOL,0),N);\nTQ:=SUM(IF(CLOSE=REF(CLOSE,1)"
     ",VOL,0),N);\nVR:100*(TH*2+TQ)/(TL*2+TQ);"},
    {"WR",
     "威廉指标",
     "超买超卖",
     0,
     2,
     {{"N", 2.0f, 100.0f, 10.0f}, {"N1", 2.0f, 100.0f, 6.0f}},
     2,
     {20.0f, 80.0f},
     "WR1:100*(HHV(HIGH,N)-CLOSE)/(HHV(HIGH,N)-LLV(LOW,N));\nWR2:100*(HHV(HIGH,N1)-CLOSE)/(HHV(HIGH,N1)-LLV(LOW,N1));"},
};

// The indicators a new user finds under 常用指标 and on the status bar's 指标 tab.
const char* const kCommonIndicators[] = {"BOLL", "DMI", "KDJ", "MA", "MACD", "RSI", "VOL", "WR"};

// Screening formulas: a condition true on the bars where it holds. Their group is the one the
// side panel's featured-formula report evaluates.
const SystemFormula kScreening[] = {
    {"KDJ金叉",
     "KDJ指标的K线上穿D线",
     "01 指标选股",
     0,
     3,
     {{"N", 1.0f, 100.0f, 9.0f}, {"M1", 2.0f, 40.0f, 3.0f}, {"M2", 2.0f, 40.0f, 3.0f}},
     0,
     {},
     "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\nK:=SMA(RSV,M1,1);\nD:=SMA(K,M2,1);\nCROSS(K,D);"},
    {"MACD金叉",
     "MACD指标的DIF线上穿DEA线",
     "01 指标选股",
     0,
     3,
     {{"SHORT", 2.0f, 200.0f, 12.0f}, {"LONG", 2.0f, 200.0f, 26.0f}, {"MID", 2.0f, 200.0f, 9.0f}},
     0,
     {},
     "DIF:=EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\nDEA:=EMA(DIF,MID);\nCROSS(DIF,DEA);"},
    {"MA死叉",
     "短期均线下穿长期均线",
     "01 指标选股",
     0,
     2,
     {{"M1", 1.0f, 250.0f, 5.0f}, {"M2", 1.0f, 250.0f, 10.0f}},
     0,
     {},
     "CROSS(MA(CLOSE,M2),MA(CLOSE,M1));"},
    {"MA金叉",
     "短期均线上穿长期均线",
     "01 指标选股",
     0,
     2,
     {{"M1", 1.0f, 250.0f, 5.0f}, {"M2", 1.0f, 250.0f, 10.0f}},
     0,
     {},
     "CROSS(MA(CLOSE,M1),MA(CLOSE,M2));"},
    {"RSI超卖",
     "RSI指标低于超卖线",
     "01 指标选股",
     0,
     2,
     {{"N", 2.0f, 100.0f, 6.0f}, {"LL", 1.0f, 50.0f, 20.0f}},
     0,
     {},
     "LC:=REF(CLOSE,1);\nRSI:=SMA(MAX(CLOSE-LC,0),N,1)/SMA(ABS(CLOSE-LC),N,1)*100;\nRSI<LL;"},
    // The frame's five picking schemes run these by name, with the parameters of their commands.
    {"Dovrel",
     "5日均线上穿10日均线，成交量高于5日均量",
     "选股方案",
     0,
     0,
     {},
     0,
     {},
     "CROSS(MA(CLOSE,5),MA(CLOSE,10)) AND VOL>MA(VOL,5);"},
    {"Pyrrin",
     "MACD在零轴上方金叉",
     "选股方案",
     0,
     0,
     {},
     0,
     {},
     "DIF:=EMA(CLOSE,12)-EMA(CLOSE,26);\nDEA:=EMA(DIF,9);\nCROSS(DIF,DEA) AND DEA>0;"},
    {"Saskel",
     "超卖反弹：近5日最低价低于20日均线P以上，6日RSI上穿20",
     "选股方案",
     0,
     1,
     {{"P", 0.01f, 0.5f, 0.1f}},
     0,
     {},
     "LC:=REF(CLOSE,1);\nRSI:=SMA(MAX(CLOSE-LC,0),6,1)/SMA(ABS(CLOSE-LC),6,1)*100;\n"
     "CROSS(RSI,20) AND LLV(LOW,5)<=MA(CLOSE,20)*(1-P);"},
    {"Tovenar",
     "收盘突破前N日最高价，成交量超过N日均量的1+P倍",
     "选股方案",
     0,
     2,
     {{"N", 5.0f, 250.0f, 60.0f}, {"P", 0.0f, 2.0f, 0.1f}},
     0,
     {},
     "CLOSE>REF(HHV(HIGH,N),1) AND VOL>MA(VOL,N)*(1+P);"},
    {"Ulmaro",
     "放量上涨：涨幅不低于P，成交量达到前5日均量的两倍",
     "选股方案",
     0,
     1,
     {{"P", 0.01f, 0.5f, 0.05f}},
     0,
     {},
     "CLOSE>=REF(CLOSE,1)*(1+P) AND VOL>=REF(MA(VOL,5),1)*2;"},
    {"放量上涨",
     "成交量超过均量的M倍且收盘上涨",
     "02 特色选股公式",
     0,
     2,
     {{"N", 2.0f, 100.0f, 5.0f}, {"M", 1.0f, 10.0f, 2.0f}},
     0,
     {},
     "VOL>MA(VOL,N)*M AND CLOSE>REF(CLOSE,1);"},
};

// K-line patterns: one line, 1 on the bars that show the pattern (the list marks those).
const SystemFormula kPatterns[] = {
    {"十字星",
     "开盘与收盘几乎相同",
     "K线形态",
     0,
     0,
     {},
     0,
     {},
     "ABS(CLOSE-OPEN)<=(HIGH-LOW)*0.1 AND HIGH>LOW;"},
    {"早晨之星",
     "长阴线、跳空小实体、收过长阴线实体一半的阳线",
     "K线形态",
     0,
     0,
     {},
     0,
     {},
     "B1:=REF(OPEN,2)-REF(CLOSE,2);\nS2:=ABS(REF(CLOSE,1)-REF(OPEN,1));\nB1>(REF(HIGH,2)-REF(LOW,2))*0.6 AND "
     "S2<B1*0.3 AND MAX(REF(OPEN,1),REF(CLOSE,1))<REF(CLOSE,2) AND CLOSE>OPEN AND "
     "CLOSE>(REF(OPEN,2)+REF(CLOSE,2))/2;"},
    {"看涨吞没",
     "阳线实体吞没前一根阴线实体",
     "K线形态",
     0,
     0,
     {},
     0,
     {},
     "REF(CLOSE,1)<REF(OPEN,1) AND CLOSE>OPEN AND OPEN<=REF(CLOSE,1) AND CLOSE>=REF(OPEN,1);"},
    {"看跌吞没",
     "阴线实体吞没前一根阳线实体",
     "K线形态",
     0,
     0,
     {},
     0,
     {},
     "REF(CLOSE,1)>REF(OPEN,1) AND CLOSE<OPEN AND OPEN>=REF(CLOSE,1) AND CLOSE<=REF(OPEN,1);"},
    {"锤头",
     "下跌中下影线至少为实体两倍、几乎没有上影线",
     "K线形态",
     0,
     0,
     {},
     0,
     {},
     "BODY:=ABS(CLOSE-OPEN);\nLOWS:=MIN(OPEN,CLOSE)-LOW;\nUPS:=HIGH-MAX(OPEN,CLOSE);\nLOWS>=2*BODY AND "
     "UPS<=(HIGH-LOW)*0.1 AND LOWS>(HIGH-LOW)*0.6 AND CLOSE<MA(CLOSE,10);"},
};

// Maps a kind to its table and row count; any other kind gives nullptr and 0. The screening table
// holds 11 rows in three groups, and the pattern table's 5 rows take no parameters and set no
// lines.
const SystemFormula* FormulasOf(int kind, size_t* n) {
  switch (kind) {
    case FORMULAR_INDICATOR: *n = std::size(kIndicators); return kIndicators;
    case FORMULAR_CONDITION: *n = std::size(kScreening); return kScreening;
    case FORMULAR_KLINEMODE: *n = std::size(kPatterns); return kPatterns;
    default: *n = 0; return nullptr;
  }
}

}  // namespace

// The list takes each new formula through its unique_ptr. Nothing checks the list for existing
// names, so a second call for the same kind appends a second copy of every formula.
void AppendSystemFormulas(int kind, FormularList& list) {
  size_t n = 0;
  const SystemFormula* formulas = FormulasOf(kind, &n);
  FormularList added;
  // A span over nullptr with length 0 is empty, so an unknown kind adds nothing.
  for (const SystemFormula& s : std::span(formulas, n)) {
    auto f = std::make_unique<CFormularContent>();
    // The table's UTF-8 texts are stored as GBK, the encoding of the document's texts.
    f->m_name = zv::Utf8ToGbk(s.name);
    f->m_description = zv::Utf8ToGbk(s.description);
    f->m_group = zv::Utf8ToGbk(s.group);
    f->m_source = s.source;
    f->m_block.systemFlag = 1;
    f->m_block.mainChart = static_cast<uint8_t>(s.mainChart);
    f->m_block.paramCount = static_cast<uint8_t>(s.paramCount);
    // Only the first paramCount slots are filled; the rest keep what a new CFormularContent has.
    // Trial values start at the defaults.
    for (int i = 0; i < s.paramCount; ++i) {
      f->m_paramNames[i] = s.params[i].name;
      f->m_block.minValue[i] = s.params[i].minValue;
      f->m_block.maxValue[i] = s.params[i].maxValue;
      f->m_block.defaultValue[i] = s.params[i].defaultValue;
      f->m_block.step[i] = 1.0f;
      f->m_trialValues[i] = s.params[i].defaultValue;
    }
    // Every one of the FORMULAR_MAX_LINES slots is written, so slots from lineCount on hold -1e21f
    // rather than whatever a new formula had.
    for (int i = 0; i < FORMULAR_MAX_LINES; ++i)
      f->m_block.lines[i] = i < s.lineCount ? s.lines[i] : -1e21f;
    // Both run after the parameters, ranges and lines are set, so they see the finished block.
    f->ResetPeriodParams();
    CheckFormularFlags(*f);
    // Only indicators get commonFlag. It is true when the name is one of the eight in
    // kCommonIndicators, and comparing the GBK name to them works because those names are ASCII.
    // Other kinds keep commonFlag as constructed.
    if (kind == FORMULAR_INDICATOR)
      f->m_block.commonFlag = std::find_if(std::begin(kCommonIndicators), std::end(kCommonIndicators), [&](const char* c) {
                                return f->m_name == c;
                              }) != std::end(kCommonIndicators);
    added.push_back(std::move(f));
  }
  // In ascending name order (GBK bytes), as the document keeps its lists.
  std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a->m_name < b->m_name; });
  // The new formulas go after the list's existing entries, which are not re-sorted; the pointers
  // left in added are empty after the move.
  for (auto& f : added) list.push_back(std::move(f));
}

// The table's row count (22, 11 or 5), or 0 for any other kind.
int SystemFormulaCount(int kind) {
  size_t n = 0;
  FormulasOf(kind, &n);
  return static_cast<int>(n);
}
