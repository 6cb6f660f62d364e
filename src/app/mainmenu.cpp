/*
 * Turns a flat table of menu rows into Qt menus and looks items up again by command id.
 * FillMenuRows walks the rows in table order and tracks the current top-level pop-up and the
 * current sub-menu, so each row's position in the table decides where it lands. BuildMainMenu
 * feeds MainMenuRows into a QMenuBar and wires every pop-up's aboutToShow to the caller.
 * FindMenuAction later searches the built bar through the id each item keeps in its data.
 */
#include "app/mainmenu.h"
#include "platform/commandids.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// Built once on the first call; the returned reference stays valid for the rest of the program. A
// level-2 row lands under the nearest earlier level-1 row with id 0 and a text: 总自选股 goes into
// 加入自选股 under 系统.
const std::vector<MainMenuRow>& MainMenuRows() {
  static const std::vector<MainMenuRow> rows = {
      {0, 0, "系统"},
      {1, 0, "加入自选股"},
      {2, ID_ADD_WATCH_ALL, "总自选股\tCtrl+Z"},
      {1, ID_TECH_ANALYSIS, "技术分析(&E)\tEnter"},
      {1, 0, nullptr},
      {1, ID_RELOGIN, "重新登录"},
      {1, ID_APP_EXIT, "退出(&X)"},

      {0, 0, "查看"},
      {1, ID_VIEW_STATUS_BAR, "状态栏(&S)"},
      {1, 0, nullptr},
      {1, ID_SWITCH_KIND, "类型转换(&T)\tF8"},
      {1, ID_AUTO_PAGE, "自动翻页(&P)\tCtrl+PgDn"},
      {1, 0, nullptr},
      {1, ID_BASIC_QUOTE_FIVE_WINDOWS, "基本行情(&1)"},
      {1, 0, "基本信息"},
      {2, ID_CAPITAL_STRUCTURE, "股本结构(&2)"},
      {2, ID_BALANCE_SHEET, "资产负债(&3)"},
      {2, ID_PROFIT, "企业利润(&4)"},
      {2, ID_COMPANY_INFO, "基本资料(B)\tF10"},
      {1, ID_QUOTE_FINANCE, "切换行情/财务\tCtrl+W"},
      {1, ID_RESTORE_COLUMNS, "恢复表项(&5)"},
      {1, 0, nullptr},
      {1, ID_WATCH_PAGE, "自选股(&Z)\tF6"},
      {1, ID_NINE_SHOW, "综合排名(&H)\t81"},
      {1, ID_NINE_SHOW_VIEW, "综合排名窗口(&R)"},
      {1, 0, nullptr},
      {1, ID_TOGGLE_FULLSCREEN, "全屏显示\tAlt+Enter"},

      {0, 0, "工具"},
      {1, ID_ALARM_SYSTEM, "预警系统(&Y)\tCtrl+A"},
      {1, ID_STOCK_PICKER, "选股器(&X)"},
      {1, ID_CONDITION_PICK, "条件选股(&C)\tF7"},
      {1, ID_PICK_TEST, "条件选股评测(&O)\tCtrl+F7"},
      {1, 0, nullptr},
      {1, ID_FORMULA_MANAGER, "公式管理(&F)\tCtrl+F"},
      {1, ID_DATA_MANAGE, "数据管理(&D)\tCtrl+D"},
      {1, ID_SECTOR_MANAGE, "板块管理(&B)\tCtrl+B"},
      {1, ID_WATCH_TYPES, "自选管理(&S)\tCtrl+S"},
      {1, 0, nullptr},
      {1, ID_BIG_BILL, "大单提取(&F)"},
      {1, ID_TRADE, "委托交易(&Z)\tF12"},
      {1, ID_INVEST_ACCOUNTS, "投资管理(&T)"},
      {1, 0, nullptr},
      {1, ID_DATA_DOWNLOAD, "数据下载(&S)"},
      {1, 0, nullptr},
      {1, ID_CLEAR_TODAY, "清除当日数据"},
      {1, ID_CALCULATOR, "计算器(&J)\tCtrl+J"},
      {1, ID_SETTINGS_SHEET, "系统设置(&O)\tCtrl+O"},

      {0, 0, "资讯"},
      {1, ID_INFO_TOPICS, "题材挖掘"},
      {1, ID_INFO_TREND, "大势研判"},
      {1, ID_INFO_HOT_MONEY, "游资风向标"},
      {1, ID_INFO_MACRO, "宏观经济"},
      {1, ID_INFO_FUND, "基金分析"},

      {0, 0, "选股"},
      {1, ID_INFO_PICK_MINES, "选股雷池"},
      {1, ID_INFO_TECH_PICK, "技术选股"},

      {0, 0, "数据"},
      {1, ID_INFO_SECTOR_RISE, "板块涨幅"},
      {1, ID_PAGE_FUND_FLOW, "资金流向"},
      {1, ID_INFO_DDE, "DDE行情"},
      {1, ID_INFO_STOCK_ANALYSIS, "个股解析"},
      {1, ID_INFO_BIG_ORDERS, "即时大单"},

      {0, 0, "全球"},
      {1, ID_INFO_GLOBAL, "全球行情"},
      {1, ID_INFO_GOLD, "黄金行情"},
      {1, ID_INFO_FUTURES, "期货行情"},
      {1, ID_INFO_FOREX, "外汇行情"},

      {0, 0, "测评"},
      {1, ID_INFO_DAILY_STOCK, "每日一股"},
      {1, ID_INFO_RATING, "个股评级"},
      {1, ID_INFO_INSTITUTION, "机构评测"},

      {0, 0, "帮助"},
      {1, ID_APP_ABOUT, "关于(&A)..."},
      {1, ID_RISK_TIP, "风险提示"},
  };
  return rows;
}

void FillMenuRows(const std::vector<MainMenuRow>& rows, QObject* owner,
                  const std::function<QMenu*(const QString&)>& addTop,
                  const std::function<void(QMenu*)>& hook, const std::function<void(int)>& onCommand) {
  QMenu* popup = nullptr;
  QMenu* sub = nullptr;
  for (const MainMenuRow& r : rows) {
    // A separator row has no text and gets an empty QString, which is never shown.
    const QString text = r.text ? QString::fromUtf8(r.text) : QString();
    if (r.level == 0) {
      popup = addTop(text);
      hook(popup);
      // Clearing sub means level-2 rows that follow a new pop-up are dropped until that pop-up
      // opens its own sub-menu, rather than going into the previous pop-up's sub-menu.
      sub = nullptr;
      continue;
    }
    QMenu* into = r.level == 2 ? sub : popup;
    // A level-1 row before any pop-up, or a level-2 row with no open sub-menu, is skipped
    // silently.
    if (!into) continue;
    // Both separators and sub-menus have id 0, so the missing text is tested first to tell them
    // apart.
    if (r.id == 0 && !r.text) {
      into->addSeparator();
    } else if (r.id == 0) {
      sub = into->addMenu(text);
      hook(sub);
    } else {
      // Parented to its menu, so the action is deleted along with it.
      QAction* a = new QAction(text, into);
      // FindMenuAction matches on this data value.
      a->setData(r.id);
      into->addAction(a);
      // The lambda holds its own copy of onCommand and the id. Because owner is the context
      // object, the connection ends when owner is destroyed.
      QObject::connect(a, &QAction::triggered, owner, [onCommand, id = r.id] { onCommand(id); });
    }
  }
}

void BuildMainMenu(QMenuBar* bar, const std::function<void(int)>& onCommand,
                   const std::function<void(QMenu*)>& aboutToShow) {
  // The outer hook runs only while FillMenuRows runs, so capturing by reference is enough there.
  // The inner slot copies aboutToShow and m because it fires later.
  FillMenuRows(
      MainMenuRows(), bar, [bar](const QString& text) { return bar->addMenu(text); },
      [&](QMenu* m) { QObject::connect(m, &QMenu::aboutToShow, bar, [aboutToShow, m] { aboutToShow(m); }); },
      onCommand);
}

QAction* FindMenuAction(QMenuBar* bar, int id) {
  // Held in a std::function so the lambda can call itself for nested menus.
  std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
    for (QAction* a : actions) {
      // The search is depth-first in bar order. An entry that opens a sub-menu is searched but
      // never matched itself, and separators carry no data, so they never match.
      if (a->menu()) {
        if (QAction* found = find(a->menu()->actions())) return found;
      } else if (a->data().isValid() && a->data().toInt() == id) {
        return a;
      }
    }
    return nullptr;
  };
  // A null bar yields nullptr.
  return bar ? find(bar->actions()) : nullptr;
}
