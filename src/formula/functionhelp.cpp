/*
 * Builds a help catalogue of formula words and maps a cursor position in formula text to a tooltip
 * or to an entry's word. A fixed UTF-8 table of name, kind and help triples is converted to GBK
 * once, on the first call of FunctionHelpTable, and every lookup reads that converted copy. On the
 * tooltip path, FunctionTipAt calls FormulaWordAt to cut and upper-case the word under the cursor.
 * FindFunctionHelp then matches that word by prefix against the entry names, and the matched name
 * is split at its triple dash into a word line and a description line. Because GBK keeps ASCII
 * bytes unchanged, ASCII words can be compared directly against the converted names.
 */
#include "formula/functionhelp.h"

#include <cctype>

#include "platform/gbk.h"

namespace {

// Each row is one catalogue entry. A kind of -1 marks a group heading with empty help, and 0 marks
// an ordinary word. Word names hold the word, an optional argument list, then "---" and a short
// description.
struct RawEntry {
  const char* name;
  // Only -1 and 0 appear in the table, and this file only copies the value.
  int kind;
  // Help text uses \r\n breaks; some rows hold only a short label without a usage section.
  const char* help;
};

// UTF-8 here, GBK once converted.
const RawEntry kRawTable[] = {
    {"行情函数", -1, ""},
    {"ACTIVEBUYVOL---主动性买量", 0, "主动性买量。\r\n用法:\r\nACTIVEBUYVOL"},
    {"ACTIVESELLVOL---主动性卖量", 0, "主动性卖量。\r\n用法:\r\nACTIVESELLVOL"},
    {"ADVANCE---上涨股票数(大盘指标)", 0, "取得该周期上涨家数。\r\n用法:\r\nADVANCE\r\n(本函数仅对大盘有效)"},
    {"AMOUNT---成交额", 0, "成交额。\r\n用法:\r\nAMOUNT"},
    {"ASKPRICE(1)---委卖价1", 0, "委卖价1(本函数仅个股在分笔成交分析周期有效)"},
    {"ASKPRICE(2)---委卖价2", 0, "委卖价2(本函数仅个股在分笔成交分析周期有效)"},
    {"ASKPRICE(3)---委卖价3", 0, "委卖价3(本函数仅个股在分笔成交分析周期有效)"},
    {"ASKVOL(1)---委卖量1", 0, "委卖量1(本函数仅个股在分笔成交分析周期有效)"},
    {"ASKVOL(2)---委卖量2", 0, "委卖量2(本函数仅个股在分笔成交分析周期有效)"},
    {"ASKVOL(3)---委卖量3", 0, "委卖量3(本函数仅个股在分笔成交分析周期有效)"},
    {"BIDVOL(1)---委买量1", 0, "委买量1(本函数仅个股在分笔成交分析周期有效)"},
    {"BIDVOL(2)---委买量2", 0, "委买量2(本函数仅个股在分笔成交分析周期有效)"},
    {"BIDVOL(3)---委买量3", 0, "委买量3(本函数仅个股在分笔成交分析周期有效)"},
    {"BIDPRICE(1)---委买价1", 0, "委买价1(本函数仅个股在分笔成交分析周期有效)"},
    {"BIDPRICE(2)---委买价2", 0, "委买价2(本函数仅个股在分笔成交分析周期有效)"},
    {"BIDPRICE(3)---委买价3", 0, "委买价3(本函数仅个股在分笔成交分析周期有效)"},
    {"BUYVOL---换手数据的主动性买量", 0, "换手数据的主动性买量。\r\n用法:\r\nBUYVOL"},
    {"CLOSE---收盘价", 0, "收盘价。\r\n用法:\r\nCLOSE"},
    {"DECLINE---下跌股票数(大盘指标)", 0, "下跌股票数(大盘指标)。\r\n用法:\r\nDECLINE"},
    {"HIGH---最高价", 0, "最高价。\r\n用法:\r\nHIGH"},
    {"ISBUYORDER---是否是买单", 0, "是否是买单。\r\n用法:\r\nISBUYORDER"},
    {"LOW---最低价", 0, "最低价。\r\n用法:\r\nLOW"},
    {"OPEN---开盘价", 0, "开盘价。\r\n用法:\r\nOPEN"},
    {"SELLVOL---换手数据的主动性卖量", 0, "换手数据的主动性卖量。\r\n用法:\r\nSELLVOL"},
    {"VOL---成交量", 0, "成交量。\r\n用法:\r\nVOL"},
    {"时间函数", -1, ""},
    {"DAY---日期", 0, "日期。\r\n用法:\r\nDAY"},
    {"DATE---年月日,取得该周期从1900以来的年月日", 0, "年月日,取得该周期从1900以来的年月日。\r\n用法:\r\nDATE"},
    {"HOUR---小时", 0, "小时。\r\n用法:\r\nHOUR"},
    {"MINUTE---分钟", 0, "分钟。\r\n用法:\r\nMINUTE"},
    {"MONTH---月份", 0, "月份。\r\n用法:\r\nMONTH"},
    {"TIME---时分秒", 0, "时分秒。\r\n用法:\r\nTIME"},
    {"VALUEDAY(DAY,HOUR,X)---DAY年月或年月日，HOUR日时分或时分的X的值。", 0, "DAY年月或年月日，HOUR日时分或时分的X的值。\r\n用法:\r\nVALUEDAY(DAY,HOUR,X)"},
    {"WEEK---星期", 0, "星期。\r\n用法:\r\nWEEK"},
    {"YEAR---年份", 0, "年份。\r\n用法:\r\nYEAR"},
    {"引用函数", -1, ""},
    {"BACKSET(X,N)---若X非0,则将当前位置到N周期前的数值设为1", 0, "若X非0,则将当前位置到N周期前的数值设为1。\r\n用法:\r\nBACKSET(X,N)"},
    {"BARSCOUNT(X)---第一个有效数据到当前的天数", 0, "第一个有效数据到当前的天数。\r\n用法:\r\nBARSCOUNT(X)"},
    {"BARSLAST(X)---上一次X不为0到现在的天数", 0, "上一次X不为0到现在的天数。\r\n用法:\r\nBARSLAST(X)"},
    {"BARSSINCE(X)---第一次X不为0到现在的天数", 0, "第一次X不为0到现在的天数。\r\n用法:\r\nBARSSINCE(X)"},
    {"COUNT(X,N)---统计N周期中满足X条件的周期数,若N=0则从第一个有效值开始", 0, "统计N周期中满足X条件的周期数,若N=0则从第一个有效值开始。\r\n用法:\r\nCOUNT(X,N)"},
    {"DMA(X,A)---求X的动态移动平均", 0, "求X的动态移动平均。\r\n用法:\r\nDMA(X,A)"},
    {"EMA(X,N)---计算X的N天指数平滑移动平均值", 0, "计算X的N天指数平滑移动平均值。\r\n用法:\r\nEMA(X,N)"},
    {"HHV(X,N)---计算N天中X的最高值", 0, "计算N天中X的最高值。\r\n用法:\r\nHHV(X,N)"},
    {"HHVBARS(X,N)---求N周期内X最高值到当前周期数，N=0表示从第一个有效值开始统计", 0, "求N周期内X最高值到当前周期数，N=0表示从第一个有效值开始统计。\r\n用法:\r\nHHVBARS(X,N)"},
    {"LLV(X,N)---计算N天中X的最低值", 0, "计算N天中X的最低值。\r\n用法:\r\nLLV(X,N)"},
    {"LLVBARS(X,N)---求N周期内X最低值到当前周期数，N=0表示从第一个有效值开始统计", 0, "求N周期内X最低值到当前周期数，N=0表示从第一个有效值开始统计。\r\n用法:\r\nLLVBARS(X,N)"},
    {"MA(X,N)---计算X的N天移动平均值", 0, "求简单移动平均。\r\n用法:\r\nMA(X,N),求X的N日移动平均值。算法：(X1+X2+X3+...+Xn)/N\r\n例如：MA(CLOSE,10)表示求10日均价"},
    {"REF(X,N)---计算X的N天前的值", 0, "计算X的N天前的值。\r\n用法:\r\nREF(X,N)"},
    {"REFBEGIN(X,N)---计算X的所有数据的第N个数据的值", 0, "计算X的所有数据的第N个数据的值。\r\n用法:\r\nREFBEGIN(X,N)"},
    {"REFLAST(X,N)---计算X的所有数据的倒数第N个数据的值", 0, "计算X的所有数据的倒数第N个数据的值。\r\n用法:\r\nREFLAST(X,N)"},
    {"SMA(X,N,M)---求X的N日移动平均，M为权重", 0, "求X的N日移动平均，M为权重。\r\n用法:\r\nSMA(X,N,M)"},
    {"SUM(X,N)---计算N天中X的总和值", 0, "计算N天中X的总和值。\r\n用法:\r\nSUM(X,N)"},
    {"SUMBARS(X,A)---将X向前累加直到大于等于A,返回这个区间的周期数", 0, "将X向前累加直到大于等于A,返回这个区间的周期数。\r\n用法:\r\nSUMBARS(X,A)"},
    {"EXTDATA(N)---引用ID号为N的扩展指标数据", 0, "引用ID号为N的扩展指标数据。\r\n用法:\r\nEXTDATA(N)"},
    {"算术函数", -1, ""},
    {"ABS(X)---X的绝对值", 0, "X的绝对值。\r\n用法:\r\nABS(X)"},
    {"BETWEEN(A,B,C)---表示A处于B和C之间时返回1，否则返回0", 0, "表示A处于B和C之间时返回1，否则返回0。\r\n用法:\r\nBETWEEN(A,B,C)"},
    {"CROSS(A,B)---A线向上穿越B线为1,否则为0", 0, "A线向上穿越B线为1,否则为0。\r\n用法:\r\nCROSS(A,B)"},
    {"FILTER(X,N)---X满足条件后，删除其后N周期内的数据置为0", 0, "X满足条件后，删除其后N周期内的数据置为0。\r\n用法:\r\nFILTER(X,N)"},
    {"LONGCROSS(A,B,N)---表示A在N周期内都小于B，本周期从下方向上穿过B时返回1，否则返回0", 0, "表示A在N周期内都小于B，本周期从下方向上穿过B时返回1，否则返回0。\r\n用法:\r\nLONGCROSS(A,B,N)"},
    {"MAX(X,N)---最大值函数", 0, "最大值函数。\r\n用法:\r\nMAX(X,N)"},
    {"MIN(X,N)---最小值函数", 0, "最小值函数。\r\n用法:\r\nMIN(X,N)"},
    {"MOD(A,B)---取得A对B的模", 0, "取得A对B的模。\r\n用法:\r\nMOD(A,B)"},
    {"NOT(X)---取得逻辑非", 0, "取得逻辑非。\r\n用法:\r\nNOT(X)"},
    {"RANGE(A,B,C)---表示A大于B同时小于C时返回1，否则返回0", 0, "表示A大于B同时小于C时返回1，否则返回0。\r\n用法:\r\nRANGE(A,B,C)"},
    {"REVERSE(X)---取得X的相反数-X", 0, "取得X的相反数-X。\r\n用法:\r\nREVERSE(X)"},
    {"SGN(X)---取得X的符号，返回(1,0,-1)", 0, "取得X的符号，返回(1,0,-1)。\r\n用法:\r\nSGN(X)"},
    {"数学函数", -1, ""},
    {"ACOS(X)---返回X的反余弦值", 0, "返回X的反余弦值。\r\n用法:\r\nACOS(X)"},
    {"ASIN(X)---返回X的反正弦值", 0, "返回X的反正弦值。\r\n用法:\r\nASIN(X)"},
    {"ATAN(X)---返回X的反正切值", 0, "返回X的反正切值。\r\n用法:\r\nATAN(X)"},
    {"CEILING(X)---向上舍入", 0, "向上舍入。\r\n用法:\r\nCEILING(X)"},
    {"COS(X)---返回X的余弦值", 0, "返回X的余弦值。\r\n用法:\r\nCOS(X)"},
    {"EXP(X)---以e为底的X次幂", 0, "以e为底的X次幂。\r\n用法:\r\nEXP(X)"},
    {"FLOOR(X)---向下舍入", 0, "向下舍入。\r\n用法:\r\nFLOOR(X)"},
    {"INTPART(X)---X的整数", 0, "X的整数。\r\n用法:\r\nINTPART(X)"},
    {"LN(X)---X的以e为底的对数", 0, "X的以e为底的对数。\r\n用法:\r\nLN(X)"},
    {"LOG(X)---X的以10为底的对数", 0, "X的以10为底的对数。\r\n用法:\r\nLOG(X)"},
    {"POW(A,B)---A的B次幂", 0, "A的B次幂。\r\n用法:\r\nPOW(A,B)"},
    {"SIN(X)---返回X的正弦值", 0, "返回X的正弦值。\r\n用法:\r\nSIN(X)"},
    {"SQRT(X)---X的平方根", 0, "X的平方根。\r\n用法:\r\nSQRT(X)"},
    {"TAN(X)---返回X的正切值", 0, "返回X的正切值。\r\n用法:\r\nTAN(X)"},
    {"逻辑函数", -1, ""},
    {"IF(X,A,B)---若X则返回A,否则返回B", 0, "根据条件求不同的值。\r\n用法:\r\nIF(X,A,B)若X不为0则返回A,否则返回B\r\n例如：IF(CLOSE>OPEN,HIGH,LOW)表示该周期收阳则返回最高值，否则返回最低值"},
    {"ISDOWN---当日下跌则为1,否则为0", 0, "当日下跌则为1,否则为0。\r\n用法:\r\nISDOWN"},
    {"ISEQUAL---当日平盘则为1,否则为0", 0, "当日平盘则为1,否则为0。\r\n用法:\r\nISEQUAL"},
    {"ISUP---当日上涨则为1,否则为0", 0, "当日上涨则为1,否则为0。\r\n用法:\r\nISUP"},
    {"统计函数", -1, ""},
    {"AVEDEV(X,N)---计算X的N天的平均绝对偏差", 0, "计算X的N天的平均绝对偏差。\r\n用法:\r\nAVEDEV(X,N)"},
    {"DEVSQ(X,N)---计算X的N天的偏差平方和", 0, "计算X的N天的偏差平方和。\r\n用法:\r\nDEVSQ(X,N)"},
    {"FORCAST(X,N)---X的N周期线性回归预测值", 0, "X的N周期线性回归预测值。\r\n用法:\r\nFORCAST(X,N)"},
    {"STD(X,N)---计算X的N天的估算标准差", 0, "计算X的N天的估算标准差。\r\n用法:\r\nSTD(X,N)"},
    {"STDP(X,N)---计算X的N天的总体标准差", 0, "计算X的N天的总体标准差。\r\n用法:\r\nSTDP(X,N)"},
    {"SLOPE(X,N)---X的N周期线性回归线的斜率", 0, "X的N周期线性回归线的斜率。\r\n用法:\r\nSLOPE(X,N)"},
    {"VALUEAVERAGE( PRICE,VOL,PERCENT)---根据VOL、PERCENT计算PRICE的均价", 0, "根据VOL、PERCENT计算PRICE的均价。\r\n用法:\r\nVALUEAVERAGE( PRICE,VOL,PERCENT)"},
    {"VAR(X,N)---计算X的N天的估算样本方差", 0, "计算X的N天的估算样本方差。\r\n用法:\r\nVAR(X,N)"},
    {"VARP(X,N)---计算X的N天的总体样本方差", 0, "计算X的N天的总体样本方差。\r\n用法:\r\nVARP(X,N)"},
    {"指标函数", -1, ""},
    {"COST(N)---表示N%获利盘的价格是多少", 0, "表示N%获利盘的价格是多少。\r\n用法:\r\nCOST(N)"},
    {"DOWNWARD(X,N)---X连续N日下降", 0, "X连续N日下降。\r\n用法:\r\nDOWNWARD(X,N)"},
    {"PEAK(X,N,M)---前M个ZIG转向波峰值", 0, "前M个ZIG转向波峰值。\r\n用法:\r\nPEAK(X,N,M)"},
    {"PEAKBARS(X,N,M)---前M个ZIG转向波峰到当前距离", 0, "前M个ZIG转向波峰到当前距离。\r\n用法:\r\nPEAKBARS(X,N,M)"},
    {"SAR(N,S,M)---抛物转向,N:天数 S:步长 M:极值", 0, "抛物转向,N:天数 S:步长 M:极值。\r\n用法:\r\nSAR(N,S,M)"},
    {"SARTURN(N,S,M)---抛物转向位置,N:天数 S:步长 M:极值", 0, "抛物转向位置,N:天数 S:步长 M:极值。\r\n用法:\r\nSARTURN(N,S,M)"},
    {"SLOWDOWNCROSS(N, X1,X2)---X1维持N周期后下穿X2", 0, "X1维持N周期后下穿X2。\r\n用法:\r\nSLOWDOWNCROSS(N, X1,X2)"},
    {"SLOWUPCROSS(N, X1,X2)---X1维持N周期后上穿X2", 0, "X1维持N周期后上穿X2。\r\n用法:\r\nSLOWUPCROSS(N, X1,X2)"},
    {"TROUGH(X,N,M)---表示之字转向ZIG(X,N)的前M个波谷的数值,M必须大于等于1", 0, "表示之字转向ZIG(X,N)的前M个波谷的数值,M必须大于等于1。\r\n用法:\r\nTROUGH(X,N,M)"},
    {"TROUGHBARS(X,N,M)---表示之字转向ZIG(X,N)的前M个波谷到当前的周期数,M必须大于等于1", 0, "表示之字转向ZIG(X,N)的前M个波谷到当前的周期数,M必须大于等于1。\r\n用法:\r\nTROUGHBARS(X,N,M)"},
    {"UPWARD(X,N)---X连续N日上升", 0, "X连续N日上升。\r\n用法:\r\nUPWARD(X,N)"},
    {"ZIG(X,N)---当价格变化量超过N%时转向,X表示输入数值", 0, "当价格变化量超过N%时转向,X表示输入数值。\r\n用法:\r\nZIG(X,N)"},
    {"TOWERVALUE(N)---宝塔线的各种数值，N = 1表示宝塔线的最高值，N = 2表示宝塔线的最低值，\r\nN = 3表示宝塔线的中间值，N = 4表示宝塔线的状态（1为红色，2为绿色，3为即有红又有绿色）", 0, "宝塔线的各种数值，N = 1表示宝塔线的最高值，N = 2表示宝塔线的最低值，\r\nN = 3表示宝塔线的中间值，N = 4表示宝塔线的状态（1为红色，2为绿色，3为即有红又有绿色）。\r\n用法:\r\nTOWERVALUE(N)"},
    {"WINNER(X)---分布在X(指标或行情数据)以上的所有价位的成交量的和占总流通盘的百分比", 0, "分布在X(指标或行情数据)以上的所有价位的成交量的和占总流通盘的百分比。\r\n用法:\r\nWINNER(X)"},
    {"WINNERTYPE(N)---流通盘分布类函数，N=1为最高峰处的价格，N=2为最高峰处的成交量密度（手/分），N=3为平均成本处的价格", 0, "流通盘分布类函数，N=1为最高峰处的价格，N=2为最高峰处的成交量密度（手/分），N=3为平均成本处的价格。\r\n用法:\r\nWINNERTYPE(N)"},
    {"大盘函数", -1, ""},
    {"INDEXA---指数成交额", 0, "指数成交额。\r\n用法:\r\nINDEXA"},
    {"INDEXADV---大盘上涨家数", 0, "大盘上涨家数。\r\n用法:\r\nINDEXADV"},
    {"INDEXC---指数收盘价", 0, "指数收盘价。\r\n用法:\r\nINDEXC"},
    {"INDEXDEC---大盘下跌家数", 0, "大盘下跌家数。\r\n用法:\r\nINDEXDEC"},
    {"INDEXH---指数最高价", 0, "指数最高价。\r\n用法:\r\nINDEXH"},
    {"INDEXL---指数最低价", 0, "指数最低价。\r\n用法:\r\nINDEXL"},
    {"INDEXO---指数开盘价", 0, "指数开盘价。\r\n用法:\r\nINDEXO"},
    {"INDEXV---指数成交量", 0, "指数成交量。\r\n用法:\r\nINDEXV"},
    {"常数函数", -1, ""},
    {"CAPITAL---流通盘", 0, "流通盘。\r\n用法:\r\nCAPITAL"},
    {"VOLUNIT---每手股数", 0, "每手股数。\r\n用法:\r\nVOLUNIT"},
    {"DYNAINFO(3)---行情(昨天收盘)", 0, "昨天收盘"},
    {"DYNAINFO(4)---行情(今日开盘)", 0, "今日开盘"},
    {"DYNAINFO(5)---行情(今日最高)", 0, "今日最高"},
    {"DYNAINFO(6)---行情(今日最低)", 0, "今日最低"},
    {"DYNAINFO(7)---行情(最新价格)", 0, "最新价格"},
    {"DYNAINFO(8)---行情(总成交量)", 0, "总成交量"},
    {"DYNAINFO(9)---行情(最新成交量)", 0, "最新成交量"},
    {"DYNAINFO(10)---行情(总成交金额)", 0, "总成交金额"},
    {"DYNAINFO(11)---行情(均价)", 0, "均价"},
    {"DYNAINFO(12)---行情(涨跌)", 0, "涨跌"},
    {"DYNAINFO(13)---行情(振幅)", 0, "振幅"},
    {"DYNAINFO(14)---行情(涨幅)", 0, "涨幅"},
    {"DYNAINFO(15)---行情(委比)", 0, "委比"},
    {"DYNAINFO(16)---行情(委差)", 0, "委差"},
    {"DYNAINFO(17)---行情(量比)", 0, "量比"},
    {"DYNAINFO(18)---行情(委买)", 0, "委买"},
    {"DYNAINFO(19)---行情(委卖)", 0, "委卖"},
    {"DYNAINFO(20)---行情(委买价)", 0, "委买价"},
    {"DYNAINFO(21)---行情(委卖价)", 0, "委卖价"},
    {"DYNAINFO(22)---行情(内盘)", 0, "内盘"},
    {"DYNAINFO(23)---行情(外盘)", 0, "外盘"},
    {"DYNAINFO(24)---行情(涨速)", 0, "涨速"},
    {"DYNAINFO(25)---行情(买入量一)", 0, "买入量一"},
    {"DYNAINFO(26)---行情(买入量二)", 0, "买入量二"},
    {"DYNAINFO(27)---行情(买入量三)", 0, "买入量三"},
    {"DYNAINFO(28)---行情(买入价一)", 0, "买入价一"},
    {"DYNAINFO(29)---行情(买入价二)", 0, "买入价二"},
    {"DYNAINFO(30)---行情(买入价三)", 0, "买入价三"},
    {"DYNAINFO(31)---行情(卖出量一)", 0, "卖出量一"},
    {"DYNAINFO(32)---行情(卖出量二)", 0, "卖出量二"},
    {"DYNAINFO(33)---行情(卖出量三)", 0, "卖出量三"},
    {"DYNAINFO(34)---行情(卖出价一)", 0, "卖出价一"},
    {"DYNAINFO(35)---行情(卖出价二)", 0, "卖出价二"},
    {"DYNAINFO(36)---行情(卖出价三)", 0, "卖出价三"},
    {"DYNAINFO(37)---行情(换手率)", 0, "换手率"},
    {"DYNAINFO(38)---行情(5天均量)", 0, "5天均量"},
    {"FINANCE(1)---财务(总股本(万股))", 0, "总股本(万股)"},
    {"FINANCE(2)---财务(国家股(万股))", 0, "国家股(万股)"},
    {"FINANCE(3)---财务(发起人法人股(万股))", 0, "发起人法人股(万股)"},
    {"FINANCE(4)---财务(法人股(万股))", 0, "法人股(万股)"},
    {"FINANCE(5)---财务(B股(万股))", 0, "B股(万股)"},
    {"FINANCE(6)---财务(Ｈ股(万股))", 0, "Ｈ股(万股)"},
    {"FINANCE(7)---财务(流通A股(万股))", 0, "流通A股(万股)"},
    {"FINANCE(8)---财务(职工股(万股))", 0, "职工股(万股)"},
    {"FINANCE(9)---财务(转配股(万股))", 0, "转配股(万股)"},
    {"FINANCE(10)---财务(总资产(千元))", 0, "总资产(千元)"},
    {"FINANCE(11)---财务(流动资产)", 0, "流动资产"},
    {"FINANCE(12)---财务(固定资产)", 0, "固定资产"},
    {"FINANCE(14)---财务(无形资产)", 0, "无形资产"},
    {"FINANCE(15)---财务(长期投资)", 0, "长期投资"},
    {"FINANCE(13)---财务(流动负债)", 0, "流动负债"},
    {"FINANCE(16)---财务(长期负债)", 0, "长期负债"},
    {"FINANCE(17)---财务(资本公积金) ", 0, "资本公积金"},
    {"FINANCE(18)---财务(每股公积金(元)) ", 0, "每股公积金(元)"},
    {"FINANCE(19)---财务(股东权益) ", 0, "股东权益"},
    {"FINANCE(20)---财务(主营业务收入) ", 0, "主营业务收入"},
    {"FINANCE(21)---财务(主营业务利润) ", 0, "主营业务利润"},
    {"FINANCE(22)---财务(其它业务利润) ", 0, "其它业务利润"},
    {"FINANCE(23)---财务(利润总额) ", 0, "利润总额"},
    {"FINANCE(24)---财务(投资收益) ", 0, "投资收益"},
    {"FINANCE(25)---财务(补贴收入) ", 0, "补贴收入"},
    {"FINANCE(26)---财务(营业外收支) ", 0, "营业外收支"},
    {"FINANCE(27)---财务(上年损益调整) ", 0, "上年损益调整"},
    {"FINANCE(28)---财务(投资收益) ", 0, "投资收益"},
    {"FINANCE(29)---财务(利润总额) ", 0, "利润总额"},
    {"FINANCE(30)---财务(税后利润) ", 0, "税后利润"},
    {"FINANCE(31)---财务(净利润) ", 0, "净利润"},
    {"FINANCE(32)---财务(未分配利润) ", 0, "未分配利润"},
    {"FINANCE(33)---财务(每股未分配利润(元))", 0, "每股未分配利润(元)"},
    {"FINANCE(34)---财务(每股收益(元))", 0, "每股收益(元)"},
    {"FINANCE(35)---财务(每股净资产(元))", 0, "每股净资产(元)"},
    {"FINANCE(36)---财务(股东权益比率(%))", 0, "股东权益比率(%)"},
    {"FINANCE(37)---财务(净资产收益率(%))", 0, "净资产收益率(%)"},
    {"绘图函数", -1, ""},
    {"BUYCASE---买入条件", 0, "买入条件。\r\n用法:\r\nBUYCASE"},
    {"COLORSTICK---彩色条状线", 0, "彩色条状线。\r\n用法:\r\nCOLORSTICK"},
    {"CROSSDOT---圈叉图", 0, "圈叉图。\r\n用法:\r\nCROSSDOT"},
    {"CIRCLEDOT---圆点图", 0, "圆点图。\r\n用法:\r\nCIRCLEDOT"},
    {"LINESTICK---点状、柱状均画", 0, "点状、柱状均画。\r\n用法:\r\nLINESTICK"},
    {"SELLCASE---卖出条件", 0, "卖出条件。\r\n用法:\r\nSELLCASE"},
    {"STICK---普通条状线", 0, "普通条状线。\r\n用法:\r\nSTICK"},
    {"VOLSTICK---成交量柱状线", 0, "成交量柱状线。\r\n用法:\r\nVOLSTICK"},
    {"DRAWICON(CON,PRICE,N)---当条件CON成立时，在价格PRICE处画第N个位图", 0, "当条件CON成立时，在价格PRICE处画第N个位图。\r\n用法:\r\nDRAWICON(CON,PRICE,N)"},
    {"DRAWLINE(CON1,PRICE1,CON2,PRICE2,N)---当条件CON1、CON2成立时，画价格PRICE1、PRICE2两点的连线", 0, "当条件CON1、CON2成立时，画价格PRICE1、PRICE2两点的连线。\r\n用法:\r\nDRAWLINE(CON1,PRICE1,CON2,PRICE2,N)"},
    {"DRAWTEXT(CON,PRICE,TEXT)---当条件CON成立时，在价格PRICE处画文本TEXT", 0, "当条件CON成立时，在价格PRICE处画文本TEXT。\r\n用法:\r\nDRAWTEXT(CON,PRICE,TEXT)"},
    {"POLYLINE(CON,PRICE)---当CON条件满足时,以PRICE位置为顶点画折线连接", 0, "当CON条件满足时,以PRICE位置为顶点画折线连接。\r\n用法:\r\nPOLYLINE(CON,PRICE)"},
    {"STICKLINE(COND,PRICE1,PRICE2,WIDTH,EMPTY)---当COND条件满足时,在PRICE1和PRICE2位置之间画柱状线，宽度为WIDTH(10为标准间距),EMPTH不为0则画空心柱", 0, "当COND条件满足时,在PRICE1和PRICE2位置之间画柱状线，宽度为WIDTH(10为标准间距),EMPTH不为0则画空心柱。\r\n用法:\r\nSTICKLINE(COND,PRICE1,PRICE2,WIDTH,EMPTY)"},
    {"颜色函数", -1, ""},
    {"COLORRED---红色", 0, "如 vol,colorred 表示用红色画成交量"},
    {"COLORGREEN---绿色", 0, "如 vol,colorgreen 表示用绿色画成交量"},
    {"COLORBLUE---蓝色", 0, "如 vol,colorblue 表示用蓝色画成交量"},
    {"COLORYELLOW---黄色", 0, "如 vol,coloryellow 表示用黄色画成交量"},
    {"COLORORANGE---橙色", 0, "如 vol,colororange 表示用橙色画成交量"},
    {"COLORPURPLE---紫色", 0, "如 vol,colorpurple 表示用紫色画成交量"},
    {"COLORWHITE---白色", 0, "如 vol,colorwhite 表示用白色画成交量"},
    {"COLORBLACK---黑色", 0, "如 vol,colorblack 表示用黑色画成交量"},
    {"分布展开函数", -1, ""},
    {"DEPLOYREF(VOL,LOW,HIGH,N)---引用鼠标处的时间的前N周期的，把VOL均匀分布在LOW和HIGH价格之间的数据", 0, "引用鼠标处的时间的前N周期的，把VOL均匀分布在LOW和HIGH价格之间的数据。\r\n用法:\r\nDEPLOYREF(VOL,LOW,HIGH,N)"},
    {"DEPLOYSUM(VOL,N)---引用鼠标处的时间的前N周期内的，VOL的均匀分布数据的累加和", 0, "引用鼠标处的时间的前N周期内的，VOL的均匀分布数据的累加和。\r\n用法:\r\nDEPLOYSUM(VOL,N)"},
    {"DEPLOYWIN(VOL,N,LTP)---引用鼠标处的时间的前N周期内的、以LTP为流通盘的、数值VOL的移动成本分布数据", 0, "引用鼠标处的时间的前N周期内的、以LTP为流通盘的、数值VOL的移动成本分布数据。\r\n用法:\r\nDEPLOYWIN(VOL,N,LTP)"},
};

// Only ASCII letters and digits count as word characters. The < 0x80 test keeps values outside
// unsigned char range away from std::isalnum, so every non-ASCII character ends a word.
bool IsAsciiAlnum(char16_t c) { return c < 0x80 && std::isalnum(int(c)); }

}  // namespace

// The function-local static is initialised once, on the first call, and the returned reference
// lasts for the rest of the program. Rows keep kRawTable's order, so an index from
// FindFunctionHelp addresses both tables.
const std::vector<FunctionHelpEntry>& FunctionHelpTable() {
  static const std::vector<FunctionHelpEntry> table = [] {
    std::vector<FunctionHelpEntry> t;
    // The sizeof ratio gives kRawTable's row count, so the vector never reallocates while it is
    // filled.
    t.reserve(sizeof kRawTable / sizeof kRawTable[0]);
    // Both name and help go through the GBK conversion, while kind is copied as it is.
    for (const RawEntry& e : kRawTable) t.push_back({zv::Utf8ToGbk(e.name), e.kind, zv::Utf8ToGbk(e.help)});
    return t;
  }();
  return table;
}

// Returns the ASCII word that the cursor index sits on, upper-cased and with spaces removed. An
// index outside the text yields an empty string.
std::u16string FormulaWordAt(const std::u16string& text, int index) {
  const int n = int(text.size());
  if (index < 0 || index >= n) return {};
  // Walking left over word characters lets a cursor in the middle of CLOSE still find the word's
  // start.
  int start = index;
  while (start > 0 && IsAsciiAlnum(text[size_t(start - 1)])) --start;
  // When the cursor sits on a non-word character, the leftward walk is dropped and both ends stay
  // at index, so the word is empty. For "MA(" with the cursor on "(", the result is empty.
  if (!IsAsciiAlnum(text[size_t(index)])) start = index;
  // end is exclusive. For "MA(C" with index 1, start is 0 and end is 2, so the word is "MA".
  int end = index;
  while (end < n && IsAsciiAlnum(text[size_t(end)])) ++end;
  std::u16string word = text.substr(size_t(start), size_t(end - start));
  std::u16string lower;
  // Lower-casing is used only for the comparison below; non-ASCII characters pass through
  // unchanged.
  for (char16_t c : word) lower += (c < 0x80) ? char16_t(std::tolower(int(c))) : c;
  // These six words take an index argument, so the word is stretched to the next ")" inclusive.
  // "dynainfo( 7 )" becomes "DYNAINFO(7)", which matches its table row. Other words, such as MA,
  // stop before "(".
  if (lower == u"finance" || lower == u"dynainfo" || lower == u"askvol" || lower == u"askprice" ||
      lower == u"bidvol" || lower == u"bidprice") {
    int close = end;
    while (close < n && text[size_t(close)] != u')') ++close;
    // With no ")" before the end of the text, the word runs to the end.
    end = close < n ? close + 1 : n;
    word = text.substr(size_t(start), size_t(end - start));
  }
  // Spaces are removed anywhere in the word. Trailing tabs and line breaks are trimmed afterwards,
  // because the parenthesis scan may have crossed them.
  std::u16string out;
  for (char16_t c : word)
    if (c != u' ') out += (c < 0x80) ? char16_t(std::toupper(int(c))) : c;
  while (!out.empty() && (out.back() == u'\t' || out.back() == u'\r' || out.back() == u'\n')) out.pop_back();
  return out;
}

// Returns the index of the first row whose name starts with word and then continues with "-" or
// "(". So "MA" matches "MA(X,N)---..." but not "MAX(X,N)---...", and a bare "ASKPRICE" finds the
// ASKPRICE(1) row. An empty word or no match gives -1.
int FindFunctionHelp(const std::string& word) {
  if (word.empty()) return -1;
  const auto& t = FunctionHelpTable();
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string& name = t[i].name;
    // The length test guarantees that name[word.size()] exists before it is read.
    if (name.size() > word.size() && name.compare(0, word.size(), word) == 0 &&
        (name[word.size()] == '-' || name[word.size()] == '('))
      return int(i);
  }
  return -1;
}

// The result is two newline-terminated lines: the name before "---", then the description after
// it. The result is empty when the cursor word has no matching entry.
std::string FunctionTipAt(const std::u16string& text, int index) {
  const std::u16string word = FormulaWordAt(text, index);
  std::string ascii;
  for (char16_t c : word) {
    // Any non-ASCII character gives an empty tip, because names are matched byte for byte against
    // ASCII.
    if (c >= 0x80) return {};
    ascii += char(c);
  }
  const int i = FindFunctionHelp(ascii);
  if (i < 0) return {};
  const std::string& name = FunctionHelpTable()[size_t(i)].name;
  const size_t dashes = name.find("---");
  // A matched name without "---" also gives no tip.
  if (dashes == std::string::npos) return {};
  // The description half comes from the converted table, so callers receive GBK bytes, not UTF-8.
  return name.substr(0, dashes) + "\n" + name.substr(dashes + 3) + "\n";
}

// Returns the entry name cut at its first "--". For example, "MA(X,N)---..." gives "MA(X,N)", and
// a name with no dashes gives an empty string.
std::string FunctionInsertText(const std::string& entryName) {
  // Two dashes first occur at the start of the "---" separator, so the cut lands where
  // FunctionTipAt splits the name.
  const size_t dashes = entryName.find("--");
  return dashes == std::string::npos ? std::string() : entryName.substr(0, dashes);
}
