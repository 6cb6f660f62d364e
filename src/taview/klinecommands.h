#pragma once
// The technical-analysis view's commands: one name per id, and the one table every road into
// the view goes through (its context menus, the frame's menu, the accelerators, the tool bars):
// id -> handler and the rule that enables and ticks it. klineview_commands.cpp holds the
// handlers, in the order of the table.
#include <string>
#include <vector>

class CPlimoKlineShowView;

enum KlineViewCommand : int {
  // Periods of the chart's frame menu.
  ID_KV_MINUTE_CHART = 32790,  // 实时行情图
  ID_KV_TICK_CHART = 42902,    // 分笔明细图 (also the context menu's)
  ID_KV_MIN1_KLINE = 42903,    // 1分钟K线图 (also the context menu's)
  ID_KV_MIN5 = 42792,          // 5分钟图\tCtrl+5
  ID_KV_MIN15 = 32793,         // 15分钟图
  ID_KV_MIN30 = 32794,         // 30分钟图
  ID_KV_MIN60 = 32795,         // 60分钟图
  ID_KV_DAY = 32796,           // 日线图
  ID_KV_WEEK = 32797,          // 周线图
  ID_KV_MONTH = 32843,         // 月线图
  ID_KV_YEAR = 32853,          // 年线图\tCtrl+Y
  ID_KV_MULTI_DAY = 42912,     // 多日线图 (also the context menu's)
  ID_KV_MINUTE_CHART2 = 32838,  // (no text) as 32790
  ID_KV_TECH_ANALYSIS = 32839,  // 技术分析(&E)\tEnter: the day chart
  // Periods of the context menu 分析周期 (42902, 42903 and 42912 above are among them).
  ID_KV_CYCLE_FIRST = 42901,  // 1分钟图
  ID_KV_CYCLE_LAST = 42912,
  // Window counts.
  ID_KV_ONE_WINDOW = 32799,    // 一图组合\tALT+1
  ID_KV_TWO_WINDOWS = 32800,   // 两图组合\tALT+2
  ID_KV_THREE_WINDOWS = 32844,  // 三图组合\tALT+3
  ID_KV_FOUR_WINDOWS = 32801,  // 四图组合\tALT+4
  ID_KV_FIVE_WINDOWS = 32931,  // 五图组合\tALT+5
  // Modes, axes and tools.
  ID_KV_SINGLE_STOCK = 32842,     // 单股显示\tCtrl+M
  ID_KV_MULTI_STOCK = 32807,      // 多股票组合\tAlt+M
  ID_KV_AXIS_PLAIN = 32806,       // 普通坐标\tCtrl+N
  ID_KV_AXIS_PERCENT = 42809,     // 百分比坐标\tCtrl+P
  ID_KV_AXIS_LOG = 42810,         // 对数坐标\tCtrl+L
  ID_KV_SELECT_INDICATOR = 32803,  // 指标选择(&I)
  ID_KV_CHUQUAN = 32823,          // 股票复权(&P)\tF11
  ID_KV_QUOTE_PANEL = 32813,      // 报价牌(&I)\tCtrl+I
  ID_KV_CROSS_HAIR = 32826,       // 十字光标(&C)
  ID_KV_DRAW_TOOLBAR = 42786,     // 画线工具(&D)\tCtrl+X
  ID_KV_AUTO_PAGE = 32895,        // 自动翻页(&P)\tCtrl+PgDown
  ID_KV_STOP_AUTO_PAGE = 42824,   // (no text) stops automatic paging
  ID_KV_PATTERN_LIST = 42821,     // K线组合指示
  ID_KV_ADD_OVERLAY = 32833,      // 主图叠加(&K)
  ID_KV_REMOVE_OVERLAY = 32862,   // 取消主图叠加(&D)
  ID_KV_CHOOSE_STOCK = 32847,     // 选择股票
  ID_KV_QLDJ = 32864,             // volume at price before the cursor
  ID_KV_HLDJ = 32859,             // volume at price after the cursor
  ID_KV_QEDJ = 32865,             // amount at price before the cursor
  ID_KV_HEDJ = 32860,             // amount at price after the cursor
  ID_KV_PAN_MODE = 32954,         // 图形平移方式 (frame side of 303)
  ID_KV_TOOL_FIRST = 699,         // drawing-tool bar: 选择
  ID_KV_TOOL_DELETE = 722,        // 删除画线
  ID_KV_TOOL_LAST = 726,
  // Commands of the neighbouring parts the view offers.
  ID_KV_SPLIT_SIDE = 32874,
  ID_KV_SPLIT_STACK = 32875,
  ID_KV_REBUILD_PANE = 32876,
  ID_KV_SPLIT_FOUR = 32877,
  ID_KV_ADD_SIM_BARS = 32884,     // 增加模拟K线(&A)
  ID_KV_DELETE_SIM_BARS = 32939,  // 删除模拟K线(&K)
  ID_KV_PICK_INDICATE = 32919,    // 条件选股指示(&T)
  ID_KV_COST_DISTRIBUTION = 32917,  // 移动成本分布(Q)\tCtrl+Q
  ID_KV_RANKING = 32929,          // 综合排名(&H)\t81
  ID_KV_SAVE_PICTURE = 32956,     // 输出图片(&F)
  ID_KV_PRINT = 57607,            // 打印图片(&P)...
  ID_KV_PRINT_DIRECT = 57608,
  ID_KV_PRINT_PREVIEW = 57609,    // 打印预览(&V)
  // The context menu 修改数据 (layout commands).
  ID_KV_LAYOUT_SWITCH = 33030,    // 界面切换
  ID_KV_LAYOUT_CROSS = 33031,     // 十字光标
  ID_KV_CALL_AUCTION = 33032,     // 集合竞价
  ID_KV_LAYOUT_33033 = 33033,
  ID_KV_BELONG_SECTORS = 33034,   // 所属板块
  ID_KV_SET_ALERT = 33035,        // 设置预警
  ID_KV_OVERLAY_INDEX = 33036,    // 叠加对应大盘
  ID_KV_OVERLAY_CHOSEN = 33037,   // 叠加指定品种
  ID_KV_OVERLAY_DELETE = 33038,   // 删除叠加内容
  // The context menu 指标菜单.
  ID_KV_INDICATOR_DELETE = 34060,  // 删除指标
  ID_KV_INDICATOR_EDIT = 34061,    // 修改指标
  ID_KV_INDICATOR_NOTE = 34062,    // 查看说明
  // Watch lists.
  ID_KV_WATCH_TOGGLE = 32944,     // 加入到自选股 / 从自选股删除
  ID_KV_WATCH_LIST_FIRST = 19000,  // 加入到自选股: list id - 19000
  ID_KV_WATCH_LIST_LAST = 19100,
  // The dispatcher's fixed ids.
  ID_KV_ZOOM = 42806,             // 放大
  ID_KV_UNZOOM = 42808,
  ID_KV_COLUMN_PERIOD = 32977,    // 区间计算指标列
  ID_KV_REMOVE_INDICATOR_OVERLAY = 32970,  // 取消指标叠加
  ID_KV_FORMULA_NOTE = 32909,     // 查看说明
  ID_KV_EDIT_FORMULA = 32910,     // 修改指标公式
  ID_KV_TREND_ALERT = 32912,      // 趋势线预警
  ID_KV_EXPORT_DATA = 32913,      // 输出数据到EXCEL
  ID_KV_RANGE_STATS = 32946,      // 指标区间统计 (the terminal offers it in the 统计 menu)
  ID_KV_OPTIMIZE_PARAMS = 32947,
  ID_KV_LINE_COLOR = 32902,       // 设置颜色...
  ID_KV_LINE_SOLID = 32903,       // 实线
  ID_KV_LINE_DASH = 32904,        // 虚线
  ID_KV_LINE_DOT = 32905,
  ID_KV_LINE_WIDTH1 = 32906,      // 宽1
  ID_KV_LINE_WIDTH2 = 32907,      // 宽2
  ID_KV_LINE_WIDTH3 = 32908,      // 宽3
  ID_KV_PERIOD_STATS = 32840,     // 时段统计
  ID_KV_HISTORY_BACK = 32885,
  ID_KV_HISTORY_FORWARD = 32886,
  ID_KV_MENU_AXIS_PLAIN = 32810,  // 普通坐标
  ID_KV_MENU_AXIS_PERCENT = 32811,  // 百分比坐标
  ID_KV_MENU_AXIS_LOG = 32812,    // 对数坐标
  ID_KV_PANEL_KIND_FIRST = 350,   // 财务 350, 买卖盘图示 351, 筹码分布 352, 扇形分布类指标 356
  ID_KV_PANEL_KIND_LAST = 356,
  ID_KV_MENU_PICK_INDICATE = 300,  // 条件选股指示
  ID_KV_MENU_REMOVE_OVERLAYS = 301,  // 取消主图叠加
  ID_KV_INDICATOR_PARAMS = 302,   // 调整指标参数
  ID_KV_MENU_PAN_MODE = 303,      // 图形平移方式
  ID_KV_SHOW_MINUTE = 32943,
  ID_KV_MINUTE_KIND_FIRST = 42795,  // 分时走势 .. 腾落指数
  ID_KV_MINUTE_KIND_LAST = 42801,
  // Indicator items: common (code 0) or every (code 1) formula, main-chart formulas, 特色指标.
  ID_KV_COMMON_INDICATOR = 117,
  ID_KV_MAIN_INDICATOR = 317,
  ID_KV_FEATURE_INDICATOR = 517,
  ID_KV_INDICATOR_LAST = 716,
};

// Where a command came from: the frame's menu, keys and bars reach the view's command map
// only; the view's own menus also reach its dispatcher. Only 722 differs by road.
enum class KlineRoute { Frame, View };

struct KlineCommandState {
  bool enabled = false;
  bool checked = false;
};

struct KlineCommandEntry {
  int first, last;  // ids, inclusive
  bool routed;      // the frame routes it to the active chart (menu 130, accelerators, bars)
  const char* name;
  // 1 when handled; the dispatcher's "handled but FALSE" cases return 0.
  int (*run)(CPlimoKlineShowView& v, int id, int code, KlineRoute route);
  KlineCommandState (*state)(const CPlimoKlineShowView& v, int id);
};
const std::vector<KlineCommandEntry>& KlineCommandTable();
const KlineCommandEntry* FindKlineCommand(int id);
// The frame hands id to the active chart view.
bool IsRoutedKlineCommand(int id);

// Indicator item ids: base + position, skipping the fixed commands 300..303 and 350..356 that
// lie inside the ranges (those ids keep their fixed meaning). -1 past the range.
int IndicatorItemId(int base, int position);
// The position an indicator item stands for and its base; -1 for other ids.
int IndicatorItemPosition(int id, int* base);

// The chart's own frame menu (shown while a chart is active): level 0 a pop-up, 1 its item,
// 2 an item of the last sub-menu; id 0 with text a sub-menu, id 0 without a separator.
struct KlineMenuRow {
  int level;
  int id;
  const char* text;  // UTF-8
};
const std::vector<KlineMenuRow>& KlineMenuRows();
