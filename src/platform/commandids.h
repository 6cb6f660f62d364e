#pragma once
// Every command, bar-button, control and template id of the terminal: one enumerator per
// number, the menu text (or what the id does) as its comment. Menus, key tables, command maps,
// handlers and tests use these names; a new id goes here, never as a bare number.
// Ranges name their ends only where the ids between them are numbered by an offset.
// tests/platform/commandids_test.cpp fails on a number given two names.

enum CommandId : int {
  // ---- Document templates.
  IDR_REPORT_TEMPLATE = 128,     // the quote board's view (also the main frame's menu)
  IDR_KLINE_TEMPLATE = 130,      // the technical-analysis view
  IDR_WEB_TEMPLATE = 138,        // the web page view
  IDR_MARROWIN_TEMPLATE = 201,   // the placeholder edit view
  IDR_NINE_SHOW_TEMPLATE = 364,  // the nine-pane ranking as a view

  // ---- Small ids of the board and the frame.
  ID_DELETE_CONDITION_BLOCK = 126,  // 删除条件板块
  ID_WATCH_PAGE_F6 = 127,           // 自选股(&Z)\tF6 (the key's id)
  ID_RECALC_COLUMNS = 240,          // 重新计算指标列
  ID_SKIN_COLOR1 = 1001,            // skin colours: background 0x333333, title 0x858585
  ID_SKIN_COLOR2 = 1002,            // background 0x333333, title 0xBCBCBC
  ID_SKIN_COLOR3 = 1003,            // background 0xA03333, the title colour kept
  ID_SKIN_COLOR4 = 1004,            // background 0x333333, title 0x0000FF
  ID_SKIN_THEME_FIRST = 1005,       // the skin's background theme n + 3 ("Theme_3".."Theme_5")
  ID_SKIN_THEME_LAST = 1007,
  ID_SKIN_STYLE_FIRST = 1011,       // the skin's frame style n + 1 (1..4)
  ID_SKIN_STYLE_LAST = 1014,
  ID_GRID_LINES = 1021,             // the board's grid lines (checked while shown)
  ID_WIZARD_RETURN_BOARD = 1022,    // 键盘精灵返回报价牌
  ID_ADD_TO_SECTOR_FIRST = 9900,    // 加入到板块: sector n is 9900 + n
  ID_ADD_TO_SECTOR_LAST = 9999,

  // ---- Tool bar and skin buttons: each sends a command, a short code or a page.
  ID_BTN_TOOL_MENU = 101,        // the tool pop-up
  ID_BTN_DAILY_READ = 102,       // as ID_PAGE_EVERYDAY
  ID_BTN_SCHOOL = 103,           // as ID_WEB_SCHOOL
  ID_BTN_NEWS = 104,             // as ID_WEB_NEWS
  ID_BTN_HOME_PAGE1 = 105,       // the service's first home page
  ID_BTN_HOME_PAGE2 = 107,       // the service's second home page
  ID_BTN_MAIL = 108,             // information page 邮件
  ID_BTN_TOOL_LAST = 120,
  ID_BTN_MIN1_KLINE = 2001,      // 1分钟K线图
  ID_BTN_DAY = 2002,             // 日线图
  ID_BTN_WEEK = 2003,            // 周线图
  ID_BTN_MONTH = 2004,           // 月线图
  ID_BTN_YEAR = 2005,            // 年线图
  ID_BTN_CHART_LAST = 2100,
  ID_BTN_WATCH_ALL = 20001,      // 总自选股
  ID_BTN_DRAW_TOOLBAR = 20002,   // 画线工具
  ID_BTN_FORMULA = 20003,        // 公式管理
  ID_BTN_COMPANY_INFO = 20004,   // 基本资料
  ID_BTN_CHUQUAN = 20005,        // 股票复权
  ID_BTN_TRADE = 20006,          // 委托交易
  ID_BTN_DOWNLOAD = 20007,       // 数据下载
  ID_BTN_SH_A = 20008,           // short code 6
  ID_BTN_PICKER = 20009,         // 选股器
  ID_BTN_INFO_DAILY_STOCK = 20010,  // 每日一股
  ID_BTN_INFO_RATING = 20011,    // 个股评级
  ID_BTN_INFO_SECTOR_RISE = 20012,  // 板块涨幅
  ID_BTN_INFO_DRAGON = 20013,    // 龙虎榜
  ID_BTN_INFO_NOTICES = 20014,   // 公告摘要
  ID_BTN_CLOSE_CHILD = 20015,    // as ID_CLOSE_CHILD
  ID_BTN_PERIOD_MENU = 20017,    // as ID_PERIOD_MENU
  ID_BTN_BAR_LAST = 20030,
  ID_BTN_BOARD = 30001,          // 行情报价
  ID_BTN_MINUTE = 30002,         // 分时走势
  ID_BTN_ANALYSIS = 30003,       // 技术分析
  ID_BTN_F10 = 30004,            // 基本资料 of the current stock
  ID_BTN_REFRESH = 30005,        // as ID_REFRESH_PAGE
  ID_BTN_NAV_LAST = 30010,
  ID_BTN_INFO_INDUSTRY = 40001,  // 行业评估
  ID_BTN_INFO_FUNDS = 40002,     // 基金重仓
  ID_BTN_INFO_RISING = 40003,    // 个股上涨
  ID_BTN_INFO_FORECAST = 40004,  // 价格预测
  ID_BTN_INFO_DRAGON2 = 40005,   // 龙虎榜
  ID_BTN_INFO_CARDS = 40006,     // 最新底牌
  ID_BTN_INFO_LAST = 40015,
  ID_BTN_ALL_A_SHARES = 61454,  // 全部A股, short code 65
  ID_BTN_FUNDS = 61455,         // 基金, short code 69
  ID_BTN_B_SHARES = 61456,      // B股, short code 66
  ID_BTN_BONDS = 61457,         // 债券, short code 60
  ID_BTN_GROWTH_BOARD = 61458,  // 创业板, short code 68
  ID_BTN_WATCH_LIST = 61459,    // 自选股, short code 6
  // Control ids (object names) of the page bar.
  IDC_PAGE_ARROWS = 40021,
  IDC_PAGE_WND = 40022,

  // ---- Watch lists: list n is 19000 + n (加入到自选股 sub-menus).
  ID_WATCH_GROUP_FIRST = 19000,
  ID_WATCH_GROUP_LAST = 19100,

  // ---- The frame's menu bar and keys.
  ID_DELAYED_ENTER = 32777,      // one Enter 100 ms later
  ID_ADD_WATCH = 32779,          // 加入到自选股\tCTRL+Z (the board's context menu)
  ID_DELETE_FROM_PAGE = 32781,   // 从该页中删除
  ID_NEW_CONDITION_BLOCK = 32783,  // the condition-result page saved under a name
  ID_GRID_FONT = 32787,          // the grid's font
  ID_TOGGLE_FULLSCREEN = 32805,  // 全屏显示\tAlt+Enter
  ID_COMPANY_INFO = 32816,       // 基本资料(B)\tF10
  ID_SETTINGS_SHEET = 32817,     // 系统设置(&O)\tCtrl+O
  ID_ZOOM_IN_KEY = 32824,        // Ctrl+numeric-keypad plus
  ID_FORMULA_MANAGER = 32827,    // 公式管理(&F)\tCtrl+F
  ID_DATA_MANAGE = 32828,        // 数据管理(&D)\tCtrl+D
  ID_TRADE = 32829,              // 委托交易(&Z)\tF12
  ID_INVEST_ACCOUNTS = 32831,    // 投资管理(&T)
  ID_ROW_MINUTE_CHART = 32838,   // the focus row's minute chart; in a chart as ID_KV_MINUTE_CHART
  ID_TECH_ANALYSIS = 32839,      // 技术分析(&E)\tEnter (the day chart)
  ID_CHOOSE_STOCK = 32847,       // 选择股票
  ID_BIG_BILL = 32852,           // 大单提取(&F)
  ID_KEY_F3 = 32857,             // F3: nothing
  ID_KEY_F4 = 32858,             // F4: nothing
  ID_SHOW_BOARD = 32863,         // 行情报价(&D)
  ID_SHOW_COLUMN_SET0 = 32869,   // the board's column sets 0..3
  ID_SHOW_COLUMN_SET3 = 32872,
  ID_ALARM_SYSTEM = 32888,       // 预警系统(&Y)\tCtrl+A
  ID_NINE_RANK_FIRST = 32890,    // the nine-pane ranking's kinds 0..11
  ID_NINE_RANK_LAST = 32901,
  ID_AUTO_PAGE = 32895,          // 自动翻页(&P)\tCtrl+PgDn
  ID_PICK_TEST = 32918,          // 条件选股评测(&O)\tCtrl+F7
  ID_SECTOR_MANAGE = 32923,      // 板块管理(&B)\tCtrl+B
  ID_DATA_DOWNLOAD = 32924,      // 数据下载(&S)
  ID_RELOGIN = 32925,            // 重新登录
  ID_NINE_SHOW = 32929,          // 综合排名(&H)\t81
  ID_BASIC_QUOTE_FIVE_WINDOWS = 32931,  // 基本行情(&1); in a chart 五图组合\tALT+5
  ID_CAPITAL_STRUCTURE = 32932,  // 股本结构(&2)
  ID_BALANCE_SHEET = 32933,      // 资产负债(&3)
  ID_PROFIT = 32934,             // 企业利润(&4)
  ID_RESTORE_COLUMNS = 32935,    // 恢复表项(&5)
  ID_ADD_WATCH_ALL = 32944,      // 总自选股\tCtrl+Z; in a chart 加入到自选股 / 从自选股删除
  ID_CHART_MINUTE = 32953,       // the current stock's minute chart
  ID_FORMULA_COLUMN = 32955,     // the board's formula column\tCtrl+F6
  ID_CLEAR_TODAY = 32958,        // 清除当日数据
  ID_KEY_CTRL_H = 32971,         // Ctrl+H
  ID_CALCULATOR = 32972,         // 计算器(&J)\tCtrl+J
  ID_QUOTE_FINANCE = 32973,      // 切换行情/财务\tCtrl+W
  ID_WATCH_PAGE = 32979,         // 自选股(&Z)\tF6
  ID_PAGE_EVERYDAY = 32986,      // 每日必读
  ID_WEB_STOCK_SUMMARY = 32987,  // 个股全景
  ID_WEB_SCHOOL = 32989,         // 股民学校
  ID_TEST_QUOTE = 32991,         // ReportData.txt of the data root handed to the session as a quote
  ID_WEB_NEWS = 32994,           // Hexlor资讯
  ID_PAGE_FUND_FLOW = 32995,     // 资金流向
  // Picking schemes (skin-bar commands, no menu text).
  ID_SCHEME_DOVREL = 32996,      // picking scheme "Dovrel"
  ID_SCHEME_ULMARO = 32999,      // picking scheme "Ulmaro"
  ID_SCHEME_PYRRIN = 33000,      // picking scheme "Pyrrin"
  ID_SCHEME_SASKEL = 33001,      // picking scheme "Saskel"
  ID_SCHEME_TOVENAR = 33002,     // picking scheme "Tovenar"
  ID_STOCK_PICKER = 33003,       // 选股器(&X)
  // Service pages under "UltraInformation" (no menu item; reached by command).
  ID_ULTRA_FORECAST = 33013,     // 投资价值排名
  ID_ULTRA_MERGERS = 33014,      // 并购事件
  ID_ULTRA_FUND_HOLDINGS = 33016,  // 基金重仓股
  ID_ULTRA_QFII = 33017,         // QFII持仓
  ID_ULTRA_SOCIAL_SECURITY = 33018,  // 社保持仓
  ID_ULTRA_BROKERS = 33019,      // 券商持仓
  ID_ULTRA_TRUSTS = 33020,       // 信托持仓
  ID_ULTRA_NEWS = 33021,         // 新闻
  ID_ULTRA_NOTICES = 33022,      // 公告
  ID_ULTRA_BLOCK_TRADES = 33023,  // 大宗交易
  ID_ULTRA_HOT = 33024,          // 热点
  ID_ULTRA_INDUSTRY = 33025,     // 行业
  ID_ULTRA_MARGIN = 33026,       // 融资融券
  ID_ULTRA_FUTURES = 33027,      // 期货
  ID_RISK_TIP = 33028,           // 风险提示
  ID_WATCH_TYPES = 33029,        // 自选管理(&S)\tCtrl+S
  // Information pages.
  ID_INFO_TOPICS = 33041,        // 题材挖掘
  ID_INFO_TREND = 33042,         // 大势研判
  ID_INFO_HOT_MONEY = 33043,     // 游资风向标
  ID_INFO_MACRO = 33044,         // 宏观经济
  ID_INFO_FUND = 33045,          // 基金分析
  ID_INFO_PICK_MINES = 33046,    // 选股雷池
  ID_INFO_TECH_PICK = 33047,     // 技术选股
  ID_INFO_SECTOR_RISE = 33048,   // 板块涨幅
  ID_INFO_DDE = 33050,           // DDE行情
  ID_INFO_STOCK_ANALYSIS = 33051,  // 个股解析
  ID_INFO_BIG_ORDERS = 33052,    // 即时大单
  ID_INFO_GLOBAL = 33053,        // 全球行情
  ID_INFO_GOLD = 33054,          // 黄金行情
  ID_INFO_FUTURES = 33055,       // 期货行情
  ID_INFO_FOREX = 33056,         // 外汇行情
  ID_INFO_DAILY_STOCK = 33057,   // 每日一股
  ID_INFO_RATING = 33058,        // 个股评级
  ID_INFO_INSTITUTION = 33059,   // 机构评测
  ID_INFO_INSTITUTION1 = 33060,  // 机构评测 pages 1..10
  ID_INFO_INSTITUTION10 = 33069,
  ID_INFO_INSTITUTION30 = 33071,  // 机构评测
  ID_INFO_INSTITUTION31 = 33072,  // 机构评测
  ID_INFO_FINE_STOCKS = 33073,   // 精股在线
  ID_INFO_LEADERS = 33074,       // 领涨龙头
  ID_INFO_SHORT_TERM = 33075,    // 短线出击
  ID_INFO_DIAGNOSIS = 33076,     // 智能诊断
  ID_INFO_POOL = 33077,          // 股池
  ID_INFO_INDUSTRY = 33078,      // 行业
  ID_INFO_TRADING = 33079,       // 操盘
  ID_INFO_VALUE = 33080,         // 价值
  ID_WEB_TEST_PAGE = 33333,      // the program folder's test.html in the web view (no menu item)
  ID_NINE_SHOW_VIEW = 33090,     // 综合排名窗口(&R): the nine-pane ranking as a window of its own
  ID_CONDITION_PICK = 42818,     // 条件选股(&C)\tF7
  ID_SWITCH_KIND = 52797,        // 类型转换(&T)\tF8
  // Standard ids of the window framework.
  ID_FILE_SAVE = 57603,          // not saved from a chart
  ID_FILE_SAVE_AS = 57604,       // not saved from a chart
  ID_PRINT = 57607,              // 打印(&P)...
  ID_PRINT_DIRECT = 57608,       // print without the printer dialog
  ID_PRINT_PREVIEW = 57609,      // 打印预览(&V)
  ID_EDIT_COPY = 57634,          // Ctrl+C, Ctrl+Insert
  ID_EDIT_CUT = 57635,           // Shift+Delete
  ID_EDIT_PASTE = 57637,         // Ctrl+V, Shift+Insert
  ID_EDIT_UNDO = 57643,          // Alt+Backspace
  ID_NEW_CHART_WINDOW = 57648,   // new window\tCtrl+Enter
  ID_APP_ABOUT = 57664,          // 关于(&A)...
  ID_APP_EXIT = 57665,           // 退出(&X)
  ID_VIEW_STATUS_BAR = 59393,    // 状态栏(&S)
  ID_CLOSE_CHILD = 61460,        // closes the active window
  ID_PERIOD_MENU = 61461,        // the period menu
  ID_CLOSE_FRAME = 61462,        // closes the main window
  ID_REFRESH_PAGE = 61463,       // refreshes the information page

  // ---- The technical-analysis view (taview/klineview_commands.cpp).
  // Periods of the chart's frame menu.
  ID_KV_MINUTE_CHART = 32790,    // 实时行情图
  ID_KV_MIN15 = 32793,           // 15分钟图
  ID_KV_MIN30 = 32794,           // 30分钟图
  ID_KV_MIN60 = 32795,           // 60分钟图
  ID_KV_DAY = 32796,             // 日线图
  ID_KV_WEEK = 32797,            // 周线图
  ID_KV_MONTH = 32843,           // 月线图
  ID_KV_YEAR = 32853,            // 年线图\tCtrl+Y
  ID_KV_MIN5 = 42792,            // 5分钟图\tCtrl+5
  // Periods of the context menu 分析周期 (also the F8 cycle: 42901 + position).
  ID_KV_CYCLE_MIN1 = 42901,      // 1分钟图
  ID_KV_TICK_CHART = 42902,      // 分笔明细图
  ID_KV_MIN1_KLINE = 42903,      // 1分钟K线图
  ID_KV_CYCLE_MIN5 = 42904,      // 5分钟K线图
  ID_KV_CYCLE_MIN15 = 42905,     // 15分钟K线图
  ID_KV_CYCLE_MIN30 = 42906,     // 30分钟K线图
  ID_KV_CYCLE_MIN60 = 42907,     // 60分钟K线图
  ID_KV_CYCLE_DAY = 42908,       // 日线图
  ID_KV_CYCLE_WEEK = 42909,      // 周K线图
  ID_KV_CYCLE_MONTH = 42910,     // 月K线图
  ID_KV_CYCLE_YEAR = 42911,      // 年K线图
  ID_KV_MULTI_DAY = 42912,       // 多日线图
  // Window counts (五图组合 is ID_BASIC_QUOTE_FIVE_WINDOWS).
  ID_KV_ONE_WINDOW = 32799,      // 一图组合\tALT+1
  ID_KV_TWO_WINDOWS = 32800,     // 两图组合\tALT+2
  ID_KV_THREE_WINDOWS = 32844,   // 三图组合\tALT+3
  ID_KV_FOUR_WINDOWS = 32801,    // 四图组合\tALT+4
  // Modes, axes and tools.
  ID_KV_SINGLE_STOCK = 32842,    // 单股显示\tCtrl+M
  ID_KV_MULTI_STOCK = 32807,     // 多股票组合\tAlt+M
  ID_KV_AXIS_PLAIN = 32806,      // 普通坐标\tCtrl+N
  ID_KV_AXIS_PERCENT = 42809,    // 百分比坐标\tCtrl+P
  ID_KV_AXIS_LOG = 42810,        // 对数坐标\tCtrl+L
  ID_KV_SELECT_INDICATOR = 32803,  // 指标选择(&I)
  ID_KV_CHUQUAN = 32823,         // 股票复权(&P)\tF11
  ID_KV_QUOTE_PANEL = 32813,     // 报价牌(&I)\tCtrl+I
  ID_KV_CROSS_HAIR = 32826,      // 十字光标(&C)
  ID_KV_DRAW_TOOLBAR = 42786,    // 画线工具(&D)\tCtrl+X
  ID_KV_STOP_AUTO_PAGE = 42824,  // stops automatic paging
  ID_KV_PATTERN_LIST = 42821,    // K线组合指示
  ID_KV_ADD_OVERLAY = 32833,     // 主图叠加(&K)
  ID_KV_REMOVE_OVERLAY = 32862,  // 取消主图叠加(&D)
  ID_KV_QLDJ = 32864,            // volume at price before the cursor
  ID_KV_HLDJ = 32859,            // volume at price after the cursor
  ID_KV_QEDJ = 32865,            // amount at price before the cursor
  ID_KV_HEDJ = 32860,            // amount at price after the cursor
  ID_KV_PAN_MODE = 32954,        // 图形平移方式 (frame side of 303)
  ID_KV_TOOL_FIRST = 699,        // drawing-tool bar: 选择
  ID_KV_TOOL_DELETE = 722,       // 删除画线
  ID_KV_TOOL_LAST = 726,
  // Commands the view offers that other windows and dialogs carry out (split panes, simulated
  // bars, picking indication, cost distribution, picture).
  ID_KV_SPLIT_SIDE = 32874,
  ID_KV_SPLIT_STACK = 32875,
  ID_KV_REBUILD_PANE = 32876,
  ID_KV_SPLIT_FOUR = 32877,
  ID_KV_ADD_SIM_BARS = 32884,    // 增加模拟K线(&A)
  ID_KV_DELETE_SIM_BARS = 32939,  // 删除模拟K线(&K)
  ID_KV_PICK_INDICATE = 32919,   // 条件选股指示(&T)
  ID_KV_COST_DISTRIBUTION = 32917,  // 移动成本分布(Q)\tCtrl+Q
  ID_KV_SAVE_PICTURE = 32956,    // 输出图片(&F)
  // The context menu 修改数据 (layout commands).
  ID_KV_LAYOUT_SWITCH = 33030,   // 切换到分时走势 / 切换到K线
  ID_KV_LAYOUT_CROSS = 33031,    // 显示十字光标 / 隐藏十字光标
  ID_KV_CALL_AUCTION = 33032,    // 集合竞价
  ID_KV_LAYOUT_33033 = 33033,
  ID_KV_BELONG_SECTORS = 33034,  // 所属板块
  ID_KV_SET_ALERT = 33035,       // 设置预警
  ID_KV_OVERLAY_INDEX = 33036,   // 叠加对应大盘
  ID_KV_OVERLAY_CHOSEN = 33037,  // 叠加指定品种
  ID_KV_OVERLAY_DELETE = 33038,  // 删除叠加内容
  // The chart's frame menus: 分析 and 功能.
  ID_KV_TICK_TRADES = 33040,     // 分笔成交
  // The context menu 指标菜单.
  ID_KV_INDICATOR_DELETE = 34060,  // 删除指标
  ID_KV_INDICATOR_EDIT = 34061,  // 修改指标
  ID_KV_INDICATOR_NOTE = 34062,  // 查看说明
  // The dispatcher's fixed ids.
  ID_KV_ZOOM = 42806,            // 放大
  ID_KV_UNZOOM = 42808,          // 还原显示范围: the range before the zoom
  ID_KV_COLUMN_PERIOD = 32977,   // 区间计算指标列
  ID_KV_REMOVE_INDICATOR_OVERLAY = 32970,  // 取消指标叠加
  ID_KV_FORMULA_NOTE = 32909,    // 查看说明
  ID_KV_EDIT_FORMULA = 32910,    // 修改指标公式
  ID_KV_TREND_ALERT = 32912,     // 趋势线预警
  ID_KV_EXPORT_DATA = 32913,     // 输出数据到EXCEL
  ID_KV_RANGE_STATS = 32946,     // 指标区间统计
  ID_KV_OPTIMIZE_PARAMS = 32947,  // 参数优化
  ID_KV_LINE_COLOR = 32902,      // 设置颜色...
  ID_KV_LINE_SOLID = 32903,      // 实线
  ID_KV_LINE_DASH = 32904,       // 虚线
  ID_KV_LINE_DOT = 32905,
  ID_KV_LINE_WIDTH1 = 32906,     // 宽1
  ID_KV_LINE_WIDTH2 = 32907,     // 宽2
  ID_KV_LINE_WIDTH3 = 32908,     // 宽3
  ID_KV_PERIOD_STATS = 32840,    // 时段统计
  ID_KV_HISTORY_BACK = 32885,    // 后退: the view's previous picture
  ID_KV_HISTORY_FORWARD = 32886,  // 前进
  ID_KV_MENU_AXIS_PLAIN = 32810,    // 普通坐标
  ID_KV_MENU_AXIS_PERCENT = 32811,  // 百分比坐标
  ID_KV_MENU_AXIS_LOG = 32812,      // 对数坐标
  ID_KV_PANEL_KIND_FIRST = 350,  // 财务 350, 买卖盘图示 351, 筹码分布 352, 扇形分布类指标 356
  ID_KV_PANEL_KIND_LAST = 356,
  ID_KV_MENU_PICK_INDICATE = 300,   // 条件选股指示
  ID_KV_MENU_REMOVE_OVERLAYS = 301,  // 取消主图叠加
  ID_KV_INDICATOR_PARAMS = 302,  // 调整指标参数
  ID_KV_MENU_PAN_MODE = 303,     // 图形平移方式
  ID_KV_SHOW_MINUTE = 32943,     // switch to the minute chart
  // Minute-window kinds of the minute chart's context menu.
  ID_KV_MINUTE_TREND = 42795,    // 分时走势
  ID_KV_MINUTE_VOLUME = 42796,   // 成交量
  ID_KV_MINUTE_KIND_42797 = 42797,  // offered by no menu
  ID_KV_MINUTE_RATIO = 42798,    // 量比指标
  ID_KV_MINUTE_KIND_42799 = 42799,  // offered by no menu
  ID_KV_MINUTE_BULL_BEAR = 42800,   // 多空指标
  ID_KV_MINUTE_ADL = 42801,      // 腾落指数
  // Indicator items: common (code 0) or every (code 1) formula, main-chart formulas, 特色指标.
  ID_KV_COMMON_INDICATOR = 117,
  ID_KV_MAIN_INDICATOR = 317,
  ID_KV_FEATURE_INDICATOR = 517,
  ID_KV_INDICATOR_LAST = 716,
  // Ids a chart swallows without doing anything.
  ID_KV_NOTHING_32788 = 32788,
  ID_KV_NOTHING_32789 = 32789,
  ID_KV_NOTHING_32792 = 32792,
  ID_KV_NOTHING_42812 = 42812,   // also the base of the board's period short codes 91..99
  ID_KV_NOTHING_32861 = 32861,   // 修改板块名
};
