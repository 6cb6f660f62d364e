#pragma once
// The main frame's menu bar (resource 128) as a table, and the bar built from it. Every item
// carries its command id in QAction::data(); the frame decides what each id does and whether
// it is enabled (commands nothing handles yet stay greyed).
#include <functional>
#include <vector>

#include "platform/commandids.h"

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QString;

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
