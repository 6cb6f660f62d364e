#pragma once
// Names of the function codes of compiled formulas: built-in functions 8001..8053 and the
// extended functions 8400..8463. Code that tests a code uses these names, never raw numbers.

namespace fcode {

constexpr int F_MAX = 8001;
constexpr int F_ABS = 8002;
constexpr int F_EXP = 8003;
constexpr int F_MIN = 8004;
constexpr int F_MOD = 8005;
constexpr int F_REVERSE = 8006;
constexpr int F_IF = 8007;
constexpr int F_LN = 8008;
constexpr int F_NOT = 8009;
constexpr int F_SGN = 8010;
constexpr int F_LOG = 8011;
constexpr int F_POW = 8012;
constexpr int F_SQRT = 8013;
constexpr int F_AVEDEV = 8030;
constexpr int F_COUNT = 8031;
constexpr int F_CROSS = 8032;
constexpr int F_DEVSQ = 8033;
constexpr int F_EMA = 8034;
constexpr int F_HHV = 8035;
constexpr int F_LLV = 8036;
constexpr int F_SAR = 8037;
constexpr int F_SARTURN = 8038;
constexpr int F_REF = 8039;
constexpr int F_MA = 8040;
constexpr int F_STD = 8041;
constexpr int F_STDP = 8042;
constexpr int F_SUM = 8043;
constexpr int F_VARP = 8044;
constexpr int F_VAR = 8045;
constexpr int F_SMA = 8046;
constexpr int F_SUMBARS = 8047;
constexpr int F_BIDPRICE = 8048;
constexpr int F_BIDVOL = 8049;
constexpr int F_ASKPRICE = 8050;
constexpr int F_ASKVOL = 8051;
constexpr int F_FINANCE = 8052;
constexpr int F_DYNAINFO = 8053;

constexpr int F_BEELINE = 8400;
constexpr int F_RADIAL = 8401;
constexpr int F_WIREBAR = 8402;
constexpr int F_BACKSET = 8403;
constexpr int F_BARSCOUNT = 8404;
constexpr int F_BARSLAST = 8405;
constexpr int F_BARSSINCE = 8406;
constexpr int F_DMA = 8407;
constexpr int F_HHVBARS = 8408;
constexpr int F_LLVBARS = 8409;
constexpr int F_ZIG2 = 8410;
constexpr int F_PEAK2 = 8411;
constexpr int F_PEAKBARS2 = 8412;
constexpr int F_TROUGH2 = 8413;
constexpr int F_TROUGHBARS2 = 8414;
constexpr int F_FORCAST = 8415;
constexpr int F_SLOPE = 8416;
constexpr int F_UPWARD = 8417;
constexpr int F_DOWNWARD = 8418;
constexpr int F_SLOWUPCROSS = 8419;
constexpr int F_SLOWDOWNCROSS = 8420;
constexpr int F_FLOATPERCENT = 8421;
constexpr int F_FLOATTYPE = 8422;
constexpr int F_VALUEDAY = 8423;
constexpr int F_SELFADD = 8424;
constexpr int F_SIN = 8425;
constexpr int F_COS = 8426;
constexpr int F_TAN = 8427;
constexpr int F_ASIN = 8428;
constexpr int F_ACOS = 8429;
constexpr int F_ATAN = 8430;
constexpr int F_BACKSET2 = 8431;
constexpr int F_TOWERVALUE = 8432;
constexpr int F_INTPART = 8433;
constexpr int F_FLOATCOMMERCE = 8434;
constexpr int F_REFLAST = 8435;
constexpr int F_REFBEGIN = 8436;
constexpr int F_VALUEAVERAGE = 8437;
constexpr int F_FLOATCOMMERCETYPE = 8438;
constexpr int F_ZIG = 8439;
constexpr int F_PEAK = 8440;
constexpr int F_PEAKBARS = 8441;
constexpr int F_TROUGH = 8442;
constexpr int F_TROUGHBARS = 8443;
constexpr int F_WINNER = 8444;
constexpr int F_COST = 8445;
constexpr int F_DRAWICON = 8446;
constexpr int F_DRAWLINE = 8447;
constexpr int F_DRAWTEXT = 8448;
constexpr int F_EXTDATA = 8449;
constexpr int F_DEPLOYREF = 8450;
constexpr int F_DEPLOYSUM = 8451;
constexpr int F_DEPLOYWIN = 8452;
constexpr int F_POLYLINE = 8453;
constexpr int F_STICKLINE = 8454;
constexpr int F_SETLINEWIDTH = 8455;
constexpr int F_POLYLINEVALUE = 8456;
constexpr int F_POLYLINETIME = 8457;
constexpr int F_BETWEEN = 8458;
constexpr int F_CEILING = 8459;
constexpr int F_FILTER = 8460;
constexpr int F_FLOOR = 8461;
constexpr int F_LONGCROSS = 8462;
constexpr int F_RANGE = 8463;

// Written by the compiler only, never by the lexer: statements the run computes together.
constexpr int F_FUSED_EMA_PAIR = 8100;    // an "ema" whose next two operands and "ema" go with it
constexpr int F_FUSED_SMA_CHAIN = 8101;   // an "sma" assigned, the next statement an "sma" of it
constexpr int F_FUSED_SMA_SECOND = 8102;  // the second "sma" of such a chain
constexpr int F_FUSED_SMA_PAIR_FIRST = 8103;   // an "sma" whose result waits for the next "sma"
constexpr int F_FUSED_SMA_PAIR_SECOND = 8104;  // that next "sma": both computed in one pass
// The "ema" of a line assigned the difference of a fused pair's two results, in the statement
// right after (MACD's signal line): computed with the pair, taken at its own turn.
constexpr int F_FUSED_EMA_OF_DIFF = 8105;
// MACD's bar right after: the subtraction of that "ema" from the difference, and its product
// with a constant, both made in the pair's loop and taken at their turns.
constexpr int F_FUSED_BAR_DIFF = 8106;
constexpr int F_FUSED_BAR_SCALE = 8107;

}  // namespace fcode
