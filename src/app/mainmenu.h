#pragma once
// The main frame's menu bar (resource 128) as a table, and the bar built from it. Every item
// carries its command id in QAction::data(); the frame decides what each id does and whether
// it is enabled (commands nothing handles yet stay greyed).
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QString;

// Commands of the frame's menu and command map.
enum MainFrameCommand {
  ID_TOGGLE_FULLSCREEN = 32805,
  ID_WIZARD_RETURN_BOARD = 1022,  // "键盘精灵返回报价牌"
  ID_COMPANY_INFO = 32816,
  ID_SETTINGS_SHEET = 32817,
  ID_INVEST_ACCOUNTS = 32831,  // 投资管理(&T), listed in the 工具 menu so the book can be reached
  ID_FORMULA_MANAGER = 32827,  // 公式管理(&F)\tCtrl+F
  ID_CONDITION_PICK = 42818,   // 条件选股(&C)\tF7
  ID_PICK_TEST = 32918,        // 条件选股评测(&O)\tCtrl+F7
  ID_CHART_DAY = 32839,
  ID_BIG_BILL_CMD = 32852,
  ID_SHOW_BOARD = 32863,
  ID_NINE_SHOW = 32929,
  ID_CLEAR_TODAY = 32958,
  ID_DATA_DOWNLOAD = 32924,
  ID_DATA_MANAGE = 32828,  // 数据管理(&D)\tCtrl+D
  ID_CALCULATOR = 32972,
  ID_WATCH_PAGE = 32979,
  ID_WATCH_PAGE_F6 = 127,
  ID_ADD_WATCH_ALL = 32944,
  ID_SECTOR_MANAGE = 32923,  // 板块管理(&B)\tCtrl+B
  ID_WATCH_TYPES = 33029,    // 自选管理(&S)\tCtrl+S
  ID_CHART_MINUTE = 32953,
  ID_RELOGIN = 32925,
  ID_RISK_TIP = 33028,
  ID_NEW_CHART_WINDOW = 57648,
  ID_APP_EXIT = 57665,
  ID_APP_ABOUT = 57664,
  ID_VIEW_STATUS_BAR = 59393,
  ID_PAGE_EVERYDAY = 32986,
  ID_PAGE_FUND_FLOW = 32995,
  ID_INFO_FIRST = 33041,
  ID_INFO_LAST = 33080,
  // The nine-pane ranking as a window of its own (template 364). The original program offers
  // no command for it; this id is the terminal's own.
  ID_NINE_SHOW_VIEW = 33090,
};

struct MainMenuRow {
  int level;         // 0 pop-up, 1 item of a pop-up, 2 item of a sub-menu
  int id;            // 0 with a text: a sub-menu (level 1); 0 without: a separator
  const char* text;  // UTF-8; "\t" starts the accelerator's label
};

const std::vector<MainMenuRow>& MainMenuRows();

// Builds menus from rows: addTop makes each level-0 pop-up, hook sees every pop-up and
// sub-menu made, and a triggered item calls onCommand with its id (connections owned by owner).
void FillMenuRows(const std::vector<MainMenuRow>& rows, QObject* owner,
                  const std::function<QMenu*(const QString&)>& addTop,
                  const std::function<void(QMenu*)>& hook, const std::function<void(int)>& onCommand);

// Fills bar from the table; onCommand gets the id of a triggered item, and aboutToShow lets
// the owner set enabled and checked states before a pop-up opens.
void BuildMainMenu(QMenuBar* bar, const std::function<void(int)>& onCommand,
                   const std::function<void(QMenu*)>& aboutToShow);
// The bar's item with the command id, searched through sub-menus; nullptr when none.
QAction* FindMenuAction(QMenuBar* bar, int id);
