#pragma once
// Column ids of the quote board. The numbers are what the settings file stores in its column
// lists, what the server's page request sorts by and what the ranking kinds name: never renumber.
// One name per number, the board's header caption beside it.
#include <cstdint>

#include "datastore/records.h"

enum ReportColumnId : int32_t {
  COL_ROW_NUMBER = 5000,
  COL_CODE = 5001,              // 代码
  COL_NAME = 5002,              // 证券名称
  COL_PREV_CLOSE = 5003,        // 昨收
  COL_OPEN = 5004,              // 今开
  COL_HIGH = 5005,              // 最高
  COL_LOW = 5006,               // 最低
  COL_PRICE = 5007,             // 最新
  COL_VOLUME = 5008,            // 总手
  COL_CUR_VOLUME = 5009,        // 现手
  COL_AMOUNT = 5010,            // 总额
  COL_AVERAGE_PRICE = 5011,     // 均价
  COL_CHANGE = 5012,            // 涨跌
  COL_AMPLITUDE = 5013,         // 震幅
  COL_CHANGE_PERCENT = 5014,    // 涨幅
  COL_ORDER_RATIO = 5015,       // 委比
  COL_ORDER_DIFF = 5016,        // 委差
  COL_VOLUME_RATIO = 5017,      // 量比
  COL_TOTAL_BID_VOLUME = 5018,  // 委买
  COL_TOTAL_ASK_VOLUME = 5019,  // 委卖
  COL_BID_PRICE = 5020,         // 委买价
  COL_ASK_PRICE = 5021,         // 委卖价
  COL_INNER_VOLUME = 5022,      // 内盘
  COL_OUTER_VOLUME = 5023,      // 外盘
  COL_TURNOVER = 5024,          // 换手率, the last id the server sorts by
  COL_PE_RATIO = 5025,          // 市盈率
  COL_BID1_PRICE = 5026,        // 买一价
  COL_BID2_PRICE = 5027,        // 买二价
  COL_BID3_PRICE = 5028,        // 买三价
  COL_BID1_VOLUME = 5029,       // 买一量
  COL_BID2_VOLUME = 5030,       // 买二量
  COL_BID3_VOLUME = 5031,       // 买三量
  COL_ASK1_PRICE = 5032,        // 卖一价
  COL_ASK2_PRICE = 5033,        // 卖二价
  COL_ASK3_PRICE = 5034,        // 卖三价
  COL_ASK1_VOLUME = 5035,       // 卖一量
  COL_ASK2_VOLUME = 5036,       // 卖二量
  COL_ASK3_VOLUME = 5037,       // 卖三量
  // Base information: id - COL_BASE_FIRST is the index into BaseInfoRecord::finance.
  COL_TOTAL_SHARES = 5038,                   // 总股本(万股)
  COL_STATE_SHARES = 5039,                   // 国家股(万股)
  COL_PROMOTER_SHARES = 5040,                // 发起人法人股(万股)
  COL_LEGAL_PERSON_SHARES = 5041,            // 法人股(万股)
  COL_EMPLOYEE_SHARES = 5042,                // 职工股(万股)
  COL_PUBLIC_A_SHARES = 5043,                // 公众A股(万股)
  COL_TRADABLE_A_SHARES = 5044,              // 流通A股(万股)
  COL_H_SHARES = 5045,                       // Ｈ股(万股)
  COL_B_SHARES = 5046,                       // B股(万股)
  COL_TRANSFERRED_SHARES = 5047,             // 转配股(万股)
  COL_TOTAL_ASSETS = 5048,                   // 总资产(万元)
  COL_CURRENT_ASSETS = 5049,                 // 流动资产(万元)
  COL_LONG_TERM_INVESTMENTS = 5050,          // 长期投资(万元)
  COL_FIXED_ASSETS = 5051,                   // 固定资产(万元)
  COL_INTANGIBLE_ASSETS = 5052,              // 无形资产(万元)
  COL_CURRENT_LIABILITIES = 5053,            // 流动负债(万元)
  COL_LONG_TERM_LIABILITIES = 5054,          // 长期负债(万元)
  COL_SHAREHOLDERS_EQUITY = 5055,            // 股东权益(万元)
  COL_CAPITAL_RESERVE = 5056,                // 资本公积金(万元)
  COL_SURPLUS_RESERVE = 5057,                // 盈余公积金(万元)
  COL_NET_ASSETS_PER_SHARE = 5058,           // 每股净值(元)
  COL_EQUITY_RATIO = 5059,                   // 股东权益比率(%)
  COL_RESERVE_PER_SHARE = 5060,              // 每股公积金(元)
  COL_MAIN_REVENUE = 5061,                   // 主营业务收入(万元)
  COL_MAIN_PROFIT = 5062,                    // 主营业务利润(万元)
  COL_OTHER_PROFIT = 5063,                   // 其它业务利润(万元)
  COL_TOTAL_PROFIT = 5064,                   // 利润总额(万元)
  COL_NET_PROFIT = 5065,                     // 净利润(万元)
  COL_UNDISTRIBUTED_PROFIT = 5066,           // 未分配利润(万元)
  COL_EARNINGS_PER_SHARE = 5067,             // 每股收益(元)
  COL_RETURN_ON_EQUITY = 5068,               // 净资产收益率(%)
  COL_UNDISTRIBUTED_PER_SHARE = 5069,        // 每股未分配利润(元)
  COL_NET_ASSETS_PER_SHARE_IMPORTED = 5070,  // 每股净资产(元)
  // Per-minute columns over the spans of the settings.
  COL_SPAN_AMOUNT = 5071,        // 资金(n分)
  COL_SPAN_VOLUME_RATIO = 5072,  // 量比(n分)
  COL_SPAN_AMPLITUDE = 5073,     // 震幅(n分)
  COL_SPAN_TURNOVER = 5074,      // 换手率(n分)
  COL_SPAN_RISE_SPEED = 5075,    // 涨速(n分)
  // Not columns: the column picker's two choices after them.
  COL_CHOICE_DELETE = 5076,   // 删除一列
  COL_CHOICE_RESTORE = 5077,  // 恢复所有列
  // The user's formula columns, one per record of the report layout: the records' own ids.
  COL_FORMULA_FIRST = CUSTOM_COLUMN_FIRST_ID,
  COL_FORMULA_LAST = CUSTOM_COLUMN_FIRST_ID + CUSTOM_COLUMN_COUNT - 1,

  // Ends of ranges.
  COL_BASE_FIRST = COL_TOTAL_SHARES,
  COL_BASE_LAST = COL_NET_ASSETS_PER_SHARE_IMPORTED,
  COL_SERVER_SORT_LAST = COL_TURNOVER,
};

// One of the user's formula columns.
constexpr bool IsFormulaColumn(int id) { return id >= COL_FORMULA_FIRST && id <= COL_FORMULA_LAST; }
