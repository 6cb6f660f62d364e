/*
 * Formats, ranks and edits the quote board's stock cells by column id. FillBoardCellContent writes
 * a cell's text and colour from one StockRecord, BoardSortValue gives the float the board sorts
 * that column by, and StoreBoardCell writes an edited number back through the document's stock
 * data. The caption functions name the columns; the four cell entry points are wrapped in one
 * stateless IStockCellSource that BoardCells hands to every caller. Colours come from the
 * document's colour table, with rise, flat and fall judged against the previous close. Span
 * columns take their minute count from the interval settings via BoardMinuteSpan and the current
 * trade minute via BoardCurrentMinute.
 */
#include "quoteboard/boardcells.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datastore/stockkind.h"
#include "platform/gbk.h"

namespace {

// The few non-ASCII characters of cell texts, in GBK.
const std::string kWan = zv::Utf8ToGbk("万");
const std::string kYi = zv::Utf8ToGbk("亿");

// plain is the chart text colour; the other three are the board's rise, flat and fall colours.
struct Colours {
  COLORREF plain, rise, flat, fall;
};

Colours ColoursOf(const CPlimoDoc& doc) {
  const uint32_t* c = doc.m_sysCfg.colors.colors;
  return {c[CI_CHART_TEXT], c[CI_BOARD_RISE], c[CI_BOARD_FLAT], c[CI_BOARD_FALL]};
}

// The floats are compared exactly; any value below the previous close, including a zero price,
// takes the fall colour.
COLORREF ByPrevClose(const Colours& k, float value, float prevClose) {
  if (value > prevClose) return k.rise;
  if (value == prevClose) return k.flat;
  return k.fall;
}

template <typename... A>
void Format(std::string& out, const char* fmt, A... args) {
  // A negative snprintf result yields empty text; truncated output keeps the first 63 characters
  // that fit in the buffer.
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, fmt, args...);
  out.assign(buf, n < 0 ? 0 : (n < static_cast<int>(sizeof buf) ? n : sizeof buf - 1));
}

void Price(std::string& out, const StockRecord& s, float v) {
  // Stocks of kind KIND_SH_B show three decimals; all other kinds show two.
  Format(out, s.kind == KIND_SH_B ? "%6.3f" : "%6.2f", static_cast<double>(v));
}

void Volume(std::string& out, float v) {
  // From 100000 upward the value is shown in units of 10000 with the kWan suffix: 123456 gives "
  // 12.3" + kWan, while 99999 prints as "99999".
  if (v >= 100000.0f)
    Format(out, "%6.1f%s", static_cast<double>(v / 10000.0f), kWan.c_str());
  else
    Format(out, "%6.0f", static_cast<double>(v));
}

// The value must already be a percentage; this only appends the percent sign.
void Percent(std::string& out, float v) { Format(out, "%6.2f%s", static_cast<double>(v), "%"); }

// Result in -100..100: bid 300 and ask 100 give (300 - 100) / 400 * 100 = 50; an empty book gives
// 0.
float OrderRatio(const StockRecord& s) {
  const float b = s.totalBidVolume, a = s.totalAskVolume;
  if (b + a <= 0.0f) return 0.0f;
  if (a == 0.0f) return 100.0f;
  if (b == 0.0f) return -100.0f;
  return (b - a) / (b + a) * 100.0f;
}

const BaseInfoRecord* BaseOf(CPlimoDoc& doc, const StockRecord& s) {
  return doc.m_stockData.LinkedBaseInfo(&s);
}

// Volume over the span ending at the latest entry (cumulative volumes).
float SpanVolume(const StockRecord& s, int m, int n) {
  // Minute entries hold running totals, so the span is entry k minus entry m - n; with m = 30 and
  // n = 5 that is minutes[k].volume - minutes[25].volume. When m <= n the whole running total at k
  // is returned.
  const int k = LatestMinuteEntry(s, m, n);
  return m > n ? s.minutes[k].volume - s.minutes[m - n].volume : s.minutes[k].volume;
}

float SpanRiseSpeed(const StockRecord& s, int m, int n) {
  // Steps back from minute m to the latest minute with a nonzero price, stopping at minute 0.
  int k = m;
  while (s.minutes[k].price == 0.0f && k > 0) --k;
  if (n < m) {
    // The base is the price n minutes earlier, or the open when the span reaches back past minute
    // 0; base 10 and latest 10.5 give 5. A zero base gives 0.
    const float base = s.minutes[m - n].price;
    return base == 0.0f ? 0.0f : (s.minutes[k].price - base) * 100.0f / base;
  }
  return s.open == 0.0f ? 0.0f : (s.minutes[k].price - s.open) * 100.0f / s.open;
}

// Base-info columns map one-to-one onto the floats of BaseInfoFinance, so id - COL_BASE_FIRST
// indexes the finance array; a missing record reads as 0.
static_assert(COL_BASE_LAST - COL_BASE_FIRST + 1 == sizeof(BaseInfoFinance) / sizeof(float));
float BaseItem(const BaseInfoRecord* b, int id) { return b ? b->finance[id - COL_BASE_FIRST] : 0.0f; }

// Byte offset of the record field a numeric column stores into; 0 for none.
size_t StoredField(int id) {
  switch (id) {
    case COL_PREV_CLOSE: return offsetof(StockRecord, prevClose);
    case COL_OPEN: return offsetof(StockRecord, open);
    case COL_HIGH: return offsetof(StockRecord, high);
    case COL_LOW: return offsetof(StockRecord, low);
    case COL_PRICE: return offsetof(StockRecord, price);
    case COL_VOLUME: return offsetof(StockRecord, volume);
    case COL_CUR_VOLUME: return offsetof(StockRecord, curVolume);
    case COL_AMOUNT: return offsetof(StockRecord, amount);
    case COL_TOTAL_BID_VOLUME: return offsetof(StockRecord, totalBidVolume);
    case COL_TOTAL_ASK_VOLUME: return offsetof(StockRecord, totalAskVolume);
    // The plain bid and ask price columns share the first level with the level-one columns.
    case COL_BID_PRICE: case COL_BID1_PRICE: return offsetof(StockRecord, bid);
    case COL_BID2_PRICE: case COL_BID3_PRICE:
      return offsetof(StockRecord, bid) + (id - COL_BID1_PRICE) * sizeof(PriceLevel);
    case COL_BID1_VOLUME: case COL_BID2_VOLUME: case COL_BID3_VOLUME:
      // Volume columns add one float to the level's offset, so each PriceLevel is read as a price
      // followed by its volume: COL_BID3_VOLUME is bid + 2 * sizeof(PriceLevel) + sizeof(float).
      return offsetof(StockRecord, bid) + (id - COL_BID1_VOLUME) * sizeof(PriceLevel) + sizeof(float);
    case COL_ASK_PRICE: case COL_ASK1_PRICE: return offsetof(StockRecord, ask);
    case COL_ASK2_PRICE: case COL_ASK3_PRICE:
      return offsetof(StockRecord, ask) + (id - COL_ASK1_PRICE) * sizeof(PriceLevel);
    case COL_ASK1_VOLUME: case COL_ASK2_VOLUME: case COL_ASK3_VOLUME:
      return offsetof(StockRecord, ask) + (id - COL_ASK1_VOLUME) * sizeof(PriceLevel) + sizeof(float);
    case COL_INNER_VOLUME: return offsetof(StockRecord, innerVolume);
    case COL_OUTER_VOLUME: return offsetof(StockRecord, outerVolume);
    default: return 0;
  }
}

}  // namespace

int BoardMinuteSpan(const CPlimoDoc& doc, int id) {
  // The settings keep the spans in the order amount, volume ratio, amplitude, rise speed,
  // turnover: rise speed comes before turnover although its id follows.
  static const int slot[5] = {0, 1, 2, 4, 3};
  if (id < COL_SPAN_AMOUNT || id > COL_SPAN_RISE_SPEED) return 0;
  return doc.m_sysCfg.intervals.minutes[slot[id - COL_SPAN_AMOUNT]];
}

int BoardCurrentMinute(const CPlimoDoc& doc, const StockRecord& s) {
  const uint16_t market = GetMarketOfKind(s.kind);
  // Setting slot 0 is Shanghai, slot 1 Shenzhen and slot 2 every other market; the minute is
  // clamped to 0..TRADE_MINUTES - 1 so it can index the minute arrays.
  const int m = doc.m_tradeTime.curMinute[market == MARKET_SH ? 0 : market == MARKET_SZ ? 1 : 2];
  return m < 0 ? 0 : (m >= TRADE_MINUTES ? TRADE_MINUTES - 1 : m);
}

bool IsBoardCellReadOnly(int id) { return id == COL_ROW_NUMBER || id == COL_CODE || id == COL_NAME; }

void FillBoardCellContent(CPlimoDoc& doc, const StockRecord& s, int id, CGridCellData& cell) {
  const Colours k = ColoursOf(doc);
  const float pc = s.prevClose, last = s.price;
  std::string& t = cell.text;
  COLORREF& c = cell.textColour;
  switch (id) {
    case COL_CODE: t = zv::FieldString(s.code, sizeof s.code); c = k.plain; return;
    case COL_NAME: t = zv::FieldString(s.name, sizeof s.name); c = k.plain; return;
    case COL_PREV_CLOSE: Price(t, s, pc); c = k.flat; return;
    case COL_OPEN: Price(t, s, s.open); c = ByPrevClose(k, s.open, pc); return;
    case COL_HIGH: Price(t, s, s.high); c = ByPrevClose(k, s.high, pc); return;
    case COL_LOW: Price(t, s, s.low); c = ByPrevClose(k, s.low, pc); return;
    case COL_PRICE: Price(t, s, last); c = ByPrevClose(k, last, pc); return;
    case COL_VOLUME: Volume(t, s.volume); c = k.plain; return;
    case COL_CUR_VOLUME: Volume(t, s.curVolume); c = k.plain; return;
    case COL_AMOUNT: {
      // The amount is first scaled down by 10000; if it is still 10000 or more, it is scaled again
      // and gets the kYi suffix. An amount of 2.5e8 gives "   2.5" + kYi, and 3e6 gives "   300" +
      // kWan.
      const float a = s.amount / 10000.0f;
      if (a >= 10000.0f) Format(t, "%6.1f%s", static_cast<double>(a / 10000.0f), kYi.c_str());
      else Format(t, "%6.0f%s", static_cast<double>(a), kWan.c_str());
      c = k.plain;
      return;
    }
    case COL_AVERAGE_PRICE:
      if (s.volume != 0.0f) {
        // Amount over volume, divided again by 100; a zero volume shows 0.00 in the flat colour.
        const float avg = s.amount / s.volume / 100.0f;
        Price(t, s, avg);
        c = ByPrevClose(k, avg, pc);
      } else {
        Format(t, "%6.2f", 0.0);
        c = k.flat;
      }
      return;
    case COL_CHANGE:
      // The change is shown only when both the previous close and the last price are nonzero.
      if (pc != 0.0f && last != 0.0f) Price(t, s, last - pc);
      else Format(t, "%6.2f", 0.0);
      c = ByPrevClose(k, last, pc);
      return;
    case COL_AMPLITUDE:
      // Previous close 10 with high 11 and low 10 gives 10.00%.
      Percent(t, pc != 0.0f ? (s.high - s.low) * 100.0f / pc : 0.0f);
      c = k.plain;
      return;
    case COL_CHANGE_PERCENT:
      Percent(t, pc != 0.0f && last != 0.0f ? (last - pc) * 100.0f / pc : 0.0f);
      c = ByPrevClose(k, last, pc);
      return;
    case COL_ORDER_RATIO: Percent(t, OrderRatio(s)); c = k.plain; return;
    case COL_ORDER_DIFF:
      Format(t, "%6.0f", static_cast<double>(s.totalBidVolume - s.totalAskVolume));
      c = k.plain;
      return;
    case COL_VOLUME_RATIO: Format(t, "%6.2f", static_cast<double>(s.volumeRatio)); c = k.plain; return;
    case COL_TOTAL_BID_VOLUME: Format(t, "%6.0f", static_cast<double>(s.totalBidVolume)); c = k.plain; return;
    case COL_TOTAL_ASK_VOLUME: Format(t, "%6.0f", static_cast<double>(s.totalAskVolume)); c = k.plain; return;
    case COL_BID_PRICE: Price(t, s, s.bid[0].price); c = ByPrevClose(k, s.bid[0].price, pc); return;
    case COL_ASK_PRICE: Price(t, s, s.ask[0].price); c = ByPrevClose(k, s.ask[0].price, pc); return;
    case COL_INNER_VOLUME: Volume(t, s.innerVolume); c = k.fall; return;
    case COL_OUTER_VOLUME: Volume(t, s.outerVolume); c = k.rise; return;
    case COL_TURNOVER:
      // Values above 9999 are blanked; otherwise the stored rate is shown times 100, while
      // BoardSortValue works the rate out again as volume over circulating shares.
      if (s.turnoverRate > 9999.0f) t.clear();
      else Format(t, "%6.2f", static_cast<double>(s.turnoverRate * 100.0f));
      c = k.plain;
      return;
    case COL_PE_RATIO: {
      const BaseInfoRecord* b = BaseOf(doc, s);
      // Price over earnings per share with three decimals; no base record or zero earnings shows
      // 0.00.
      if (b && b->fin.earningsPerShare != 0.0f)
        Format(t, "%6.3f", static_cast<double>(last / b->fin.earningsPerShare));
      else
        Format(t, "%6.2f", 0.0);
      c = k.plain;
      return;
    }
    case COL_BID1_PRICE: case COL_BID2_PRICE: case COL_BID3_PRICE:
    case COL_ASK1_PRICE: case COL_ASK2_PRICE: case COL_ASK3_PRICE: {
      // Ids up to COL_BID3_PRICE index the bid levels and the rest index the ask levels, so every
      // bid id must be numbered before the ask ids.
      const float p = id <= COL_BID3_PRICE ? s.bid[id - COL_BID1_PRICE].price : s.ask[id - COL_ASK1_PRICE].price;
      if (pc != 0.0f && p != 0.0f) Price(t, s, p);
      else t = "0.00";
      c = ByPrevClose(k, p, pc);
      return;
    }
    case COL_BID1_VOLUME: case COL_BID2_VOLUME: case COL_BID3_VOLUME:
    case COL_ASK1_VOLUME: case COL_ASK2_VOLUME: case COL_ASK3_VOLUME: {
      const PriceLevel& l = id <= COL_BID3_VOLUME ? s.bid[id - COL_BID1_VOLUME] : s.ask[id - COL_ASK1_VOLUME];
      // The volume is printed without a width, and its colour comes from that level's price
      // against the previous close.
      Format(t, "%.0f", static_cast<double>(l.volume));
      c = ByPrevClose(k, l.price, pc);
      return;
    }
    case COL_SPAN_AMOUNT: Format(t, "%6.2f", static_cast<double>(s.spanAmount / 10000.0f)); c = k.plain; return;
    // The text is the record's volumeRatio field times 100, the same field COL_VOLUME_RATIO shows;
    // the sort key is worked out from SpanVolume instead.
    case COL_SPAN_VOLUME_RATIO: Format(t, "%6.2f", static_cast<double>(s.volumeRatio * 100.0f)); c = k.plain; return;
    case COL_SPAN_AMPLITUDE:
      Percent(t, MinuteSpanAmplitude(s, BoardCurrentMinute(doc, s), BoardMinuteSpan(doc, id)) * 100.0f);
      c = k.plain;
      return;
    case COL_SPAN_TURNOVER: Format(t, "%6.2f", static_cast<double>(s.spanTurnover)); c = k.plain; return;
    case COL_SPAN_RISE_SPEED:
      if (s.riseSpeed > 9999.0f) t.clear();
      else Format(t, "%6.2f", static_cast<double>(s.riseSpeed * 100.0f));
      // The colour follows the last price against the previous close, not the sign of the speed.
      c = last > pc ? k.rise : (last == pc ? k.flat : k.fall);
      return;
    default: break;
  }
  if (id >= COL_BASE_FIRST && id <= COL_BASE_LAST) {
    const BaseInfoRecord* b = BaseOf(doc, s);
    // Equity ratio, reserve per share and every id from earnings per share onward get three
    // decimals, but only when a base record exists; without one the cell shows 0.00.
    const bool three = id == COL_EQUITY_RATIO || id == COL_RESERVE_PER_SHARE || id >= COL_EARNINGS_PER_SHARE;
    Format(t, b && three ? "%6.3f" : "%6.2f", static_cast<double>(BaseItem(b, id)));
    c = k.plain;
  } else if (IsFormulaColumn(id)) {
    // Formula columns read the record's custom value slot at id - COL_FORMULA_FIRST.
    Format(t, "%6.2f", static_cast<double>(s.customValues[id - COL_FORMULA_FIRST]));
    c = k.plain;
  }
}

// Raw keys in the same units the cells are built from: amounts are not scaled down, and span
// amplitude is not multiplied by 100.
float BoardSortValue(CPlimoDoc& doc, const StockRecord& s, int id) {
  const float pc = s.prevClose, last = s.price;
  switch (id) {
    case COL_PREV_CLOSE: return pc;
    case COL_OPEN: return s.open;
    case COL_HIGH: return s.high;
    case COL_LOW: return s.low;
    case COL_PRICE: return last;
    case COL_VOLUME: return s.volume;
    case COL_CUR_VOLUME: return s.curVolume;
    case COL_AMOUNT: return s.amount;
    case COL_AVERAGE_PRICE: return s.volume != 0.0f ? s.amount / s.volume / 100.0f : 0.0f;
    case COL_CHANGE: return pc != 0.0f && last != 0.0f ? last - pc : 0.0f;
    case COL_AMPLITUDE: return pc != 0.0f ? (s.high - s.low) * 100.0f / pc : 0.0f;
    case COL_CHANGE_PERCENT: return pc != 0.0f && last != 0.0f ? (last - pc) * 100.0f / pc : 0.0f;
    case COL_ORDER_RATIO: return OrderRatio(s);
    case COL_ORDER_DIFF: return s.totalBidVolume - s.totalAskVolume;
    // Worked out again from the minute data rather than read from the stored field that the cell
    // text shows.
    case COL_VOLUME_RATIO: return VolumeRatio(s, BoardCurrentMinute(doc, s));
    case COL_TOTAL_BID_VOLUME: return s.totalBidVolume;
    case COL_TOTAL_ASK_VOLUME: return s.totalAskVolume;
    case COL_BID_PRICE: return s.bid[0].price;
    case COL_ASK_PRICE: return s.ask[0].price;
    case COL_INNER_VOLUME: return s.innerVolume;
    case COL_OUTER_VOLUME: return s.outerVolume;
    case COL_TURNOVER: {
      // Volume over circulating shares; zero shares give 0.
      const float shares = CirculatingShares(s, BaseOf(doc, s));
      return shares == 0.0f ? 0.0f : s.volume / shares;
    }
    case COL_PE_RATIO: {
      const BaseInfoRecord* b = BaseOf(doc, s);
      return b && b->fin.earningsPerShare != 0.0f ? last / b->fin.earningsPerShare : 0.0f;
    }
    case COL_BID1_PRICE: case COL_BID2_PRICE: case COL_BID3_PRICE: return s.bid[id - COL_BID1_PRICE].price;
    case COL_BID1_VOLUME: case COL_BID2_VOLUME: case COL_BID3_VOLUME: return s.bid[id - COL_BID1_VOLUME].volume;
    case COL_ASK1_PRICE: case COL_ASK2_PRICE: case COL_ASK3_PRICE: return s.ask[id - COL_ASK1_PRICE].price;
    case COL_ASK1_VOLUME: case COL_ASK2_VOLUME: case COL_ASK3_VOLUME: return s.ask[id - COL_ASK1_VOLUME].volume;
    case COL_SPAN_AMOUNT: {
      const int m = BoardCurrentMinute(doc, s), n = BoardMinuteSpan(doc, id);
      const int k = LatestMinuteEntry(s, m, n);
      // The same running-total difference as SpanVolume, applied to the amounts.
      return m > n ? s.minutes[k].amount - s.minutes[m - n].amount : s.minutes[k].amount;
    }
    case COL_SPAN_VOLUME_RATIO: {
      const int m = BoardCurrentMinute(doc, s);
      // At minute 0, or with no five-day average volume, the ratio is 0.
      if (m == 0 || s.avgVolume5 == 0.0f) return 0.0f;
      return SpanVolume(s, m, BoardMinuteSpan(doc, id)) / s.avgVolume5;
    }
    case COL_SPAN_AMPLITUDE:
      return MinuteSpanAmplitude(s, BoardCurrentMinute(doc, s), BoardMinuteSpan(doc, id));
    case COL_SPAN_TURNOVER: {
      const float shares = CirculatingShares(s, BaseOf(doc, s));
      if (shares == 0.0f) return 0.0f;
      return SpanVolume(s, BoardCurrentMinute(doc, s), BoardMinuteSpan(doc, id)) / shares;
    }
    case COL_SPAN_RISE_SPEED:
      return SpanRiseSpeed(s, BoardCurrentMinute(doc, s), BoardMinuteSpan(doc, id));
    default: break;
  }
  if (id >= COL_BASE_FIRST && id <= COL_BASE_LAST) return BaseItem(BaseOf(doc, s), id);
  if (IsFormulaColumn(id)) return s.customValues[id - COL_FORMULA_FIRST];
  // Code, name, row number and any other unlisted id sort as 0.
  return 0.0f;
}

std::string BoardPickerCaption(const CPlimoDoc& doc, int id) {
  // These ids get the picker's own caption, including the two choice entries; every other id falls
  // back to BoardColumnCaption.
  static const struct { int id; const char* caption; } kPicker[] = {
      {COL_NAME, "股票名称"},
      {COL_OPEN, "开盘"},
      {COL_VOLUME, "总手数"},
      {COL_CUR_VOLUME, "现手数"},
      {COL_AMOUNT, "总金额"},
      {COL_INNER_VOLUME, "内盘总手"},
      {COL_OUTER_VOLUME, "外盘总手"},
      {COL_PROMOTER_SHARES, "发起法人股(万股)"},
      {COL_MAIN_REVENUE, "主营业务(万元)"},
      {COL_MAIN_PROFIT, "主营利润(万元)"},
      {COL_OTHER_PROFIT, "其它利润(万元)"},
      {COL_CHOICE_DELETE, "删除一列"},
      {COL_CHOICE_RESTORE, "恢复所有列"}};
  for (const auto& p : kPicker)
    if (p.id == id) return zv::Utf8ToGbk(p.caption);
  return BoardColumnCaption(doc, id);
}

bool StoreBoardCell(CPlimoDoc& doc, StockRecord& s, int id, const std::string& text) {
  // Read-only columns refuse the edit; columns with no stored field accept it and write nothing.
  if (IsBoardCellReadOnly(id)) return false;
  const size_t field = StoredField(id);
  if (!field) return true;
  // atof turns text that is not a number into 0; the result reports whether SetQuoteValue returned
  // nonzero.
  return doc.m_stockData.SetQuoteValue(&s, field, static_cast<float>(std::atof(text.c_str()))) != 0;
}

std::string BoardColumnCaption(const CPlimoDoc& doc, int id) {
  static const char* const kCaptions[] = {
      "  ", "代  码", "证券名称", "昨收", "今开", "最高", "最低", "最新", "总手", "现手", "总额",
      "均价", "涨跌", "震幅", "涨幅", "委比", "委差", "量比", "委买", "委卖", "委买价", "委卖价",
      "内盘", "外盘", "换手率", "市盈率", "买一价", "买二价", "买三价", "买一量", "买二量",
      "买三量", "卖一价", "卖二价", "卖三价", "卖一量", "卖二量", "卖三量", "总股本(万股)",
      "国家股(万股)", "发起人法人股(万股)", "法人股(万股)", "职工股(万股)", "公众A股(万股)",
      "流通A股(万股)", "Ｈ股(万股)", "B股(万股)", "转配股(万股)", "总资产(万元)",
      "流动资产(万元)", "长期投资(万元)", "固定资产(万元)", "无形资产(万元)", "流动负债(万元)",
      "长期负债(万元)", "股东权益(万元)", "资本公积金(万元)", "盈余公积金(万元)",
      "每股净值(元)", "股东权益比率(%)", "每股公积金(元)", "主营业务收入(万元)",
      "主营业务利润(万元)", "其它业务利润(万元)", "利润总额(万元)", "净利润(万元)",
      "未分配利润(万元)", "每股收益(元)", "净资产收益率(%)", "每股未分配利润(元)",
      "每股净资产(元)", "资金(%d分)", "量比(%d分)", "震幅(%d分)", "换手率(%d分)", "涨速(%d分)"};
  // The table holds one caption per id from COL_ROW_NUMBER to COL_SPAN_RISE_SPEED, so id -
  // COL_ROW_NUMBER always stays in bounds.
  static_assert(sizeof kCaptions / sizeof kCaptions[0] == COL_SPAN_RISE_SPEED - COL_ROW_NUMBER + 1);
  // Formula columns are checked first and take the name of their formula from the report layout.
  if (IsFormulaColumn(id)) {
    const CustomColumnRecord& r = doc.m_sysCfg.reportLayout.customColumns[id - COL_FORMULA_FIRST];
    return zv::FieldString(r.formulaName, sizeof r.formulaName);
  }
  if (id < COL_ROW_NUMBER || id > COL_SPAN_RISE_SPEED) return {};
  std::string caption = zv::Utf8ToGbk(kCaptions[id - COL_ROW_NUMBER]);
  // Span captions contain a %d that is filled with the column's minute count, so a 5-minute span
  // prints 5 in the caption.
  if (id >= COL_SPAN_AMOUNT) {
    char buf[64];
    std::snprintf(buf, sizeof buf, caption.c_str(), BoardMinuteSpan(doc, id));
    caption = buf;
  }
  return caption;
}

namespace {

// Forwards each interface call to the matching free function and keeps no state of its own.
class CBoardCells final : public IStockCellSource {
 public:
  void Fill(CPlimoDoc& doc, const StockRecord& s, int id, CGridCellData& cell) const override {
    FillBoardCellContent(doc, s, id, cell);
  }
  float SortValue(CPlimoDoc& doc, const StockRecord& s, int id) const override { return BoardSortValue(doc, s, id); }
  bool Store(CPlimoDoc& doc, StockRecord& s, int id, const std::string& text) const override {
    return StoreBoardCell(doc, s, id, text);
  }
  bool IsReadOnly(int id) const override { return IsBoardCellReadOnly(id); }
};

}  // namespace

const IStockCellSource& BoardCells() {
  // Stateless: one for every grid.
  static const CBoardCells cells;
  return cells;
}
