// The view's context menus (menu 155 and its run-time items): built as data by region and
// state, shown as a QMenu; the chosen id goes to the command table.
#include <QCursor>
#include <QMenu>
#include <algorithm>
#include <functional>

#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "picking/indicatorcolumn.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "taview/chartdialogs.h"
#include "taview/klineshowview.h"

// ---------------------------------------------------------------------------------------
// Context menus and commands

std::vector<ViewMenuItem> CPlimoKlineShowView::BuildContextMenu(int sub) const {
  using M = ViewMenuItem;
  // Builds menu `sub` as plain data: each case fills `items` by hit region and view state, then
  // every leaf is checked against CommandState. An empty result means no menu is shown.
  std::vector<M> items;
  // Every view period except the minute chart counts as a K-line chart. Cases 2 to 5 branch on
  // this.
  const bool kline = m_nPeriod != PERIOD_MINUTE_CHART;
  // A default item (id 0) stands for a separator. Both `apply` and FillViewMenu skip it or draw it
  // as a line.
  auto sep = [] { return M{}; };
  switch (sub) {
    case 0: {
      items = {{ID_KV_CYCLE_MIN1, "1分钟图"}, sep(), {ID_KV_TICK_CHART, "分笔明细图"}, {ID_KV_MIN1_KLINE, "1分钟K线图"}, sep(),
               {ID_KV_CYCLE_MIN5, "5分钟K线图"}, {ID_KV_CYCLE_MIN15, "15分钟K线图"}, {ID_KV_CYCLE_MIN30, "30分钟K线图"}, {ID_KV_CYCLE_MIN60, "60分钟K线图"},
               {ID_KV_CYCLE_DAY, "日线图"}, {ID_KV_CYCLE_WEEK, "周K线图"}, {ID_KV_CYCLE_MONTH, "月K线图"}, {ID_KV_CYCLE_YEAR, "年K线图"}, sep(), {ID_KV_MULTI_DAY, "多日线图"}};
      // Ticks the entry whose cycle command maps to the current period. Separators (id 0) are
      // excluded, so they never get ticked.
      for (auto& it : items) {
        const int period = PeriodOfCycleCommand(it.id);
        it.checked = it.id != 0 && period == m_nPeriod;
      }
      break;
    }
    // Menu for the region under the pointer. It holds zoom, statistics and the period column;
    // their enabling comes only from CommandState.
    case 1: items = {{ID_KV_ZOOM, "放大"}, {ID_KV_PERIOD_STATS, "时段统计"}, {ID_KV_RANGE_STATS, "指标区间统计"}, {ID_KV_COLUMN_PERIOD, "区间计算指标列"}}; break;
    case 2: {
      items = {{ID_ADD_WATCH_ALL, "加入到自选股\tCTRL+Z"}, sep(), {ID_KV_LAYOUT_SWITCH, kline ? "切换到分时走势" : "切换到K线"},
               {ID_KV_LAYOUT_CROSS, m_bCrossHair ? "隐藏十字光标" : "显示十字光标"}, {ID_KV_CALL_AUCTION, "集合竞价"},
               {-1, "叠加品种", false, true, false, {{ID_KV_OVERLAY_INDEX, "叠加对应大盘"}, {ID_KV_OVERLAY_CHOSEN, "叠加指定品种"}, {ID_KV_OVERLAY_DELETE, "删除叠加内容"}}},
               {ID_KV_BELONG_SECTORS, "所属板块"}, {ID_KV_SET_ALERT, "设置预警"}, sep(), {ID_KV_EXPORT_DATA, "输出数据到EXCEL"}, sep(), {ID_KV_EDIT_FORMULA, "修改指标公式"}};
      // Index 5 is the overlay submenu and child 2 is its delete entry. It is enabled only when an
      // overlay lies under the mouse.
      items[5].children[2].enabled = m_nOverlayAtMouse >= 0;
      // A stock already in the watch list gets a single remove entry. Otherwise a submenu offers
      // each named group plus the whole list.
      if (!m_host->IsInWatchList(m_strCode, m_nStockKind)) {
        M add{-1, "加入到自选股"};
        const std::vector<std::string> lists = m_host->WatchListNames();
        // At most 101 groups get an entry. Group l gets ID_WATCH_GROUP_FIRST + l, so the third
        // list gets FIRST + 2.
        for (size_t l = 0; l < lists.size() && l <= 100; ++l)
          add.children.push_back({ID_WATCH_GROUP_FIRST + static_cast<int>(l), zv::GbkToUtf8(lists[l])});
        add.children.push_back({ID_ADD_WATCH_ALL, "总自选股"});
        items[0] = add;
      } else {
        items[0] = {ID_ADD_WATCH_ALL, "从自选股删除"};
      }
      if (kline) {
        // Index 4 is the call auction entry. The K-line menu drops it and keeps the export and
        // formula entries.
        items.erase(items.begin() + 4);
        // Here `back()` is still the edit-formula entry, so region 5 greys it. Every other region
        // gets the parameter entry instead.
        if (m_nHitRegion == 5) items.back().enabled = false;
        else items.push_back({ID_KV_INDICATOR_PARAMS, "调整指标参数"});
        items.push_back({ID_KV_OPTIMIZE_PARAMS, "参数优化"});
        items.push_back(sep());
        items.push_back({ID_KV_PATTERN_LIST, m_pPatternListDlg ? "取消K线组合指示" : "K线组合指示"});
        items.push_back({ID_KV_MENU_PICK_INDICATE, m_showSignals ? "取消条件选股指示" : "条件选股指示"});
        if (m_pKline->m_overlayCount > 0) items.push_back({ID_KV_MENU_REMOVE_OVERLAYS, "取消主图叠加"});
        // The window index is clamped into 0..4 before it reads `m_secondFormula`. ShowContextMenu
        // sets it from the pointer just before this case runs.
        if (!m_pKline->m_secondFormula[std::clamp(m_nMenuWindow, 0, 4)].empty())
          items.push_back({ID_KV_REMOVE_INDICATOR_OVERLAY, "取消指标叠加"});
        // The common-indicator list and the pan mode entry are added only for regions 6 to 9, and
        // only with a document.
        if (m_nHitRegion >= 6 && m_nHitRegion <= 9 && m_pDoc) {
          M common{-1, "常用指标"};
          int k = 0;
          for (const CFormularContent* f : m_pDoc->m_formulaLists[0]) {
            if (!f || !f->m_block.commonFlag) continue;
            // A negative id ends the list, so formulas past the id range are left out rather than
            // given a wrong id.
            const int id = IndicatorItemId(ID_KV_COMMON_INDICATOR, k);
            if (id < 0) break;
            std::string upper = zv::GbkToUtf8(f->m_name);
            // Only ASCII a-z are raised. Bytes of multi-byte UTF-8 characters are all 0x80 or
            // above, so they pass unchanged.
            for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            M item{id, upper};
            // Items 10, 20, … start a new column, keeping each column at ten entries.
            item.columnBreak = k > 0 && k % 10 == 0;
            common.children.push_back(item);
            ++k;
          }
          items.push_back(sep());
          M pan{ID_KV_MENU_PAN_MODE, "图形平移方式"};
          pan.checked = m_pKline->m_panMode == 1;
          items.push_back(pan);
          items.push_back(sep());
          items.push_back(common);
        }
      } else {
        // The later range (separator, export, separator, formula) is erased first. That way index
        // 4 still names the call auction entry for the second erase.
        items.erase(items.begin() + 8, items.begin() + 12);
        items.erase(items.begin() + 4);
      }
      // Back and forward through what the window showed, beside the other ways of looking.
      const auto cross =
          std::find_if(items.begin(), items.end(), [](const M& it) { return it.id == ID_KV_LAYOUT_CROSS; });
      // Both branches keep the cross-hair entry, so `find_if` always finds it. The two history
      // entries land right after it.
      items.insert(cross + 1, {{ID_KV_HISTORY_BACK, "后退"}, {ID_KV_HISTORY_FORWARD, "前进"}});
      break;
    }
    case 3:
      // The axis menu exists only for K-line charts. The minute chart gets no menu.
      if (!kline) return {};
      items = {{ID_KV_MENU_AXIS_PLAIN, "普通坐标"}, {ID_KV_MENU_AXIS_PERCENT, "百分比坐标"}, {ID_KV_MENU_AXIS_LOG, "对数坐标"}};
      // Position i matches the axis type: 0 plain, 1 percent, 2 log. Only the current type is
      // ticked.
      for (size_t i = 0; i < items.size(); ++i) items[i].checked = static_cast<int>(i) == m_pKline->m_axisType;
      break;
    case 4:
      // The minute chart's indicator menu is withheld for K-line charts, and for a code that
      // IsMainIndexOf reports as the main index.
      if (kline || IsMainIndexOf(m_pDoc, m_strCode)) return {};
      items = {{ID_KV_MINUTE_TREND, "分时走势"}, {ID_KV_MINUTE_VOLUME, "成交量"}, {ID_KV_MINUTE_BULL_BEAR, "多空指标"}, {ID_KV_MINUTE_RATIO, "量比指标"}, {ID_KV_MINUTE_ADL, "腾落指数"}};
      // The remove entry appears only while the minute chart has overlays.
      if (m_pMinute->m_overlayCount > 0) {
        items.push_back(sep());
        items.push_back({ID_KV_MENU_REMOVE_OVERLAYS, "取消主图叠加"});
      }
      break;
    case 6: items = {{ID_ADD_WATCH_ALL, "加入到自选股\tCTRL+Z"}}; break;
    case 5: {
      int colour = 0, style = 0, width = 0;
      uint8_t alert = 0;
      // Without a selected line whose style can be read, `items` stays empty. The function then
      // returns nothing and no menu opens.
      if (!kline || !m_pSelfLineObj->GetLineStyle(&colour, &style, &width, &alert)) break;
      // The trend alert is enabled only for a selected trend line on periods from 5 minutes to a
      // year. Its tick mirrors the line's alert flag.
      const bool trend = m_nPeriod >= PERIOD_MIN5 && m_nPeriod <= PERIOD_YEAR && m_pSelfLineObj->IsTrendLineSelected();
      // Style 0/1 and width 0..2 pick the ticked entries. Width 1 ticks 宽2.
      items = {{ID_KV_TREND_ALERT, "趋势线预警", alert == 1, trend}, sep(), {ID_KV_LINE_SOLID, "实线", style == 0}, {ID_KV_LINE_DASH, "虚线", style == 1},
               sep(), {ID_KV_LINE_WIDTH1, "宽1", width == 0}, {ID_KV_LINE_WIDTH2, "宽2", width == 1}, {ID_KV_LINE_WIDTH3, "宽3", width == 2}, sep(),
               {ID_KV_LINE_COLOR, "设置颜色..."}, {ID_KV_TOOL_DELETE, "删除画线"}};
      break;
    }
    case 8: items = {{ID_KV_PERIOD_STATS, "时段统计"}}; break;
    case 9:
      items = {{ID_KV_INDICATOR_DELETE, "删除指标"}, {ID_KV_INDICATOR_EDIT, "修改指标"}, {ID_KV_INDICATOR_NOTE, "查看说明"},
               {ID_KV_OPTIMIZE_PARAMS, "参数优化"}};
      break;
    case 100: {
      // Content kinds of tabs 4/5: the id is the first id plus the kind.
      const int k = ID_KV_PANEL_KIND_FIRST;
      // Ids are the first kind id plus the kind. Kinds 3 to 5 are not offered here.
      items = {{k + 0, "财务"}, {k + 1, "买卖盘图示"}, {k + 2, "筹码分布"}, {k + 6, "扇形分布类指标"}};
      break;
    }
    default: return {};
  }
  // The command table has the last word: an item whose work is not there is greyed.
  std::function<void(std::vector<M>&)> apply = [&](std::vector<M>& list) {
    for (M& it : list) {
      // Submenus (id -1) are walked recursively and separators left alone. A leaf stays enabled
      // only if both the build step and the command table allow it.
      if (it.id == -1) {
        apply(it.children);
      } else if (it.id != 0) {
        const KlineCommandState st = CommandState(it.id);
        it.enabled = it.enabled && st.enabled;
        // Either side can tick an item. For example, an axis entry unticked above is still ticked
        // if CommandState reports it checked.
        it.checked = it.checked || st.checked;
      }
    }
  };
  apply(items);
  return items;
}

namespace {
// Turns the item data into Qt entries. Only leaf actions carry their id as data, so separators and
// submenu titles can never reach DoCommand.
void FillViewMenu(QMenu* menu, const std::vector<ViewMenuItem>& items) {
  for (const ViewMenuItem& it : items) {
    if (it.id == 0) {
      menu->addSeparator();
    } else if (it.id == -1) {
      FillViewMenu(menu->addMenu(QString::fromUtf8(it.text.c_str())), it.children);
    } else {
      QAction* a = menu->addAction(QString::fromUtf8(it.text.c_str()));
      a->setData(it.id);
      // Only checked items are made checkable, so unchecked entries show no check box.
      a->setCheckable(it.checked);
      a->setChecked(it.checked);
      a->setEnabled(it.enabled);
    }
  }
}
}  // namespace

void CPlimoKlineShowView::ShowContextMenu(int /*menu*/, int sub) {
  // 取消指标叠加 is offered for, and acts on, the window under the pointer.
  if (sub == 2) m_nMenuWindow = GetWindowAtCursor();
  const std::vector<ViewMenuItem> items = BuildContextMenu(sub);
  if (items.empty()) return;
  QMenu menu(this);
  FillViewMenu(&menu, items);
  QAction* chosen = menu.exec(QCursor::pos());
  // The panel kind menu redraws the chart once it closes, whether or not an item was chosen.
  if (sub == 100) RedrawChart();
  // A dismissed menu returns null, and an action without data sends nothing.
  if (chosen && chosen->data().isValid()) DoCommand(chosen->data().toInt(), 0, KlineRoute::View);
}

void CPlimoKlineShowView::ColumnPeriodFromSelection() {
  int from = 0, to = 0;
  // Only K-line charts with a valid pixel span are used, and the span's last bar must lie inside
  // the loaded bars.
  if (m_nPeriod == PERIOD_MINUTE_CHART || !m_pKline->PixelSpanToBars(&from, &to) || to >= static_cast<int>(m_pBars.size())) return;
  const int32_t start = m_pBars[static_cast<size_t>(from)].time, end = m_pBars[static_cast<size_t>(to)].time;
  // The first and last selected bars' times become the column period. The host then opens the
  // board's formula column editor.
  if (CPlimoDoc* doc = GetDocument()) doc->m_columnPeriod.Select(1, &start, &end);
  m_host->EditBoardFormulaColumn();
}


const std::vector<KlineMenuRow>& KlineMenuRows() {
  // Built once on first call and kept for the program's life, so the returned reference stays
  // valid. The first field nests rows (0 top, 1 item, 2 sub-item); a null text with id 0 marks a
  // separator.
  static const std::vector<KlineMenuRow> rows = {
      {0, 0, "分析"},
      {1, 0, "分析周期"},
      {2, ID_KV_MINUTE_CHART, "实时行情图"},
      {2, ID_KV_TICK_CHART, "分笔明细图"},
      {2, ID_KV_MIN1_KLINE, "1分钟K线图"},
      {2, 0, nullptr},
      {2, ID_KV_MIN5, "5分钟图\tCtrl+5"},
      {2, ID_KV_MIN15, "15分钟图"},
      {2, ID_KV_MIN30, "30分钟图"},
      {2, ID_KV_MIN60, "60分钟图"},
      {2, 0, nullptr},
      {2, ID_KV_DAY, "日线图"},
      {2, ID_KV_WEEK, "周线图"},
      {2, ID_KV_MONTH, "月线图"},
      {2, ID_KV_YEAR, "年线图\tCtrl+Y"},
      {2, 0, nullptr},
      {2, ID_KV_MULTI_DAY, "多日线图"},
      {1, 0, "窗口组合"},
      {2, ID_KV_ONE_WINDOW, "一图组合\tALT+1"},
      {2, ID_KV_TWO_WINDOWS, "两图组合\tALT+2"},
      {2, ID_KV_THREE_WINDOWS, "三图组合\tALT+3"},
      {2, ID_KV_FOUR_WINDOWS, "四图组合\tALT+4"},
      {2, ID_BASIC_QUOTE_FIVE_WINDOWS, "五图组合\tALT+5"},
      {1, 0, "坐标"},
      {2, ID_KV_AXIS_PLAIN, "普通坐标\tCtrl+N"},
      {2, ID_KV_AXIS_PERCENT, "百分比坐标\tCtrl+P"},
      {2, ID_KV_AXIS_LOG, "对数坐标\tCtrl+L"},
      {1, 0, nullptr},
      {1, ID_KV_SINGLE_STOCK, "单股显示\tCtrl+M"},
      {1, ID_KV_MULTI_STOCK, "多股票组合\tAlt+M"},
      {1, 0, nullptr},
      {1, ID_KV_SELECT_INDICATOR, "指标选择(&I)"},
      {1, ID_KV_CHUQUAN, "股票复权(&P)\tF11"},
      {1, ID_KV_QUOTE_PANEL, "报价牌(&I)\tCtrl+I"},
      {1, ID_KV_CROSS_HAIR, "十字光标(&C)"},
      {1, ID_KV_PAN_MODE, "图形平移方式"},
      {1, 0, nullptr},
      {1, ID_KV_HISTORY_BACK, "后退\tAlt+Left"},
      {1, ID_KV_HISTORY_FORWARD, "前进\tAlt+Right"},
      {1, ID_KV_UNZOOM, "还原显示范围\tCtrl+0"},
      {1, 0, nullptr},
      {1, ID_KV_ADD_OVERLAY, "主图叠加(&K)"},
      {1, ID_KV_REMOVE_OVERLAY, "取消主图叠加(&D)"},
      {1, ID_CHOOSE_STOCK, "选择股票"},
      {1, 0, nullptr},
      {1, ID_KV_SAVE_PICTURE, "输出图片(&F)"},
      {1, ID_PRINT, "打印图片(&P)..."},
      {1, ID_PRINT_PREVIEW, "打印预览(&V)"},

      {0, 0, "画线"},
      {1, ID_KV_DRAW_TOOLBAR, "画线工具(&D)\tCtrl+X"},
      {1, 0, nullptr},
      {1, 699, "选择"},
      {1, 700, "线段"},
      {1, 701, "水平线"},
      {1, 702, "趋势线"},
      {1, 703, "平行线"},
      {1, 704, "速度阻力线"},
      {1, 705, "菲波纳奇扇型线"},
      {1, 706, "上甘氏线"},
      {1, 717, "下甘氏线"},
      {1, 707, "黄金分割"},
      {1, 708, "波段线"},
      {1, 709, "百分比线"},
      {1, 710, "线性回归线"},
      {1, 711, "线性回归带1"},
      {1, 712, "线性回归带2"},
      {1, 713, "周期线"},
      {1, 714, "菲波纳奇线"},
      {1, 715, "阻挡中线"},
      {1, 716, "菲波纳奇弧线"},
      {1, 718, "买入上箭头"},
      {1, 719, "卖出下箭头"},
      {1, 720, "矩形"},
      {1, 721, "文本输入"},
      {1, 723, "股票箱"},
      {1, 724, "螺旋线"},
      {1, 0, nullptr},
      {1, ID_KV_TOOL_DELETE, "删除画线"},

      {0, 0, "功能"},
      {1, ID_KV_PATTERN_LIST, "K线组合指示"},
      {1, ID_KV_PICK_INDICATE, "条件选股指示(&T)"},
      {1, ID_KV_COST_DISTRIBUTION, "移动成本分布(Q)\tCtrl+Q"},
      {1, ID_KV_TICK_TRADES, "分笔成交"},
      {1, 0, nullptr},
      {1, ID_KV_PERIOD_STATS, "时段统计"},
      {1, ID_KV_RANGE_STATS, "指标区间统计"},
      {1, 0, nullptr},
      {1, ID_KV_ADD_SIM_BARS, "增加模拟K线(&A)"},
      {1, ID_KV_DELETE_SIM_BARS, "删除模拟K线(&K)"},
      {1, 0, nullptr},
      {1, ID_KV_SPLIT_SIDE, "左右分割窗口"},
      {1, ID_KV_SPLIT_STACK, "上下分割窗口"},
      {1, ID_KV_SPLIT_FOUR, "四周期同列"},
      {1, ID_KV_REBUILD_PANE, "重建当前窗格"},
      {1, 0, nullptr},
      {1, ID_NINE_SHOW, "综合排名(&H)\t81"},
  };
  return rows;
}
