#pragma once
// The page-tab bar's pixel-free rules: tab widths, the captions, the popup menus' items and
// the splitter's limits. No Qt.
#include <string>
#include <vector>

class CBlockStore;

namespace zv {

// 10 pixels per GBK byte for captions of 5 bytes or more, else 50.
int PageTabWidth(const std::string& gbk);
// The eleven captions (GBK) of "上海A股|深圳A股|全部A股|B股|中小板|创业板|基金|债券|板块|自选股|条件选股".
std::vector<std::string> PageTabCaptions();
// The Shanghai (market 0) or Shenzhen (1) list names by kind 0..4; "" outside.
std::string MarketListName(int market, int kind);

// One command of a tab's popup menu. Group headers of the sector menu carry id 0 and open a
// submenu that holds the items after them with group = its index.
struct PageMenuItem {
  std::string caption;  // GBK
  int id = 0;
  int group = -1;         // index of the submenu the item sits in, -1 for the popup itself
  bool columnBreak = false;
  bool isGroup = false;
};
constexpr int kPageMenuFirstId = 9000;

// The items of menu kind 0 sectors (from the sector-definition lines), 1 condition lists,
// 2 Shanghai lists, 3 Shenzhen lists, 4 watch lists (then "自选股").
std::vector<PageMenuItem> BuildPageMenu(int kind, const std::vector<std::string>& sectorDefLines,
                                        const std::vector<std::string>& conditionLists,
                                        const std::vector<std::string>& watchLists);
// The menu kind of a tab: 8 -> 0, 10 -> 1, 0 -> 2, 1 -> 3, 9 -> 4; -1 for tabs without a menu.
int PageMenuKindOfTab(int tab);
// The bar's width while its splitter is dragged to x: at least 33, at most right - 50.
int SplitterWidth(int x, int right);

}  // namespace zv
