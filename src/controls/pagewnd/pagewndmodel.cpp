/*
 * Holds the tab bar's rules without any drawing: captions and list names kept as GBK bytes, tab
 * widths taken from byte counts, the popup items for each menu kind with consecutive command ids,
 * and the splitter's limits. CPageWnd calls these functions and turns the items into menu actions.
 */
#include "controls/pagewnd/pagewndmodel.h"

#include <algorithm>

#include "platform/gbk.h"

namespace zv {

namespace {
// GBK bytes of the captions and list names.
const std::string kCaptions = zv::Utf8ToGbk("上海A股|深圳A股|全部A股|B股|中小板|创业板|基金|债券|板块|自选股|条件选股");
const std::string kShLists[5] = {zv::Utf8ToGbk("上证指数"), zv::Utf8ToGbk("上证A股"), zv::Utf8ToGbk("上证B股"),
                                 zv::Utf8ToGbk("上证债券"), zv::Utf8ToGbk("上证基金")};
const std::string kSzLists[5] = {zv::Utf8ToGbk("深证指数"), zv::Utf8ToGbk("深证A股"), zv::Utf8ToGbk("深证B股"),
                                 zv::Utf8ToGbk("深证债券"), zv::Utf8ToGbk("深证基金")};
const std::string kWatchList = zv::Utf8ToGbk("自选股");
constexpr size_t kGroupNameMax = 31;

// Cut at a byte count without splitting a double-byte character.
std::string CutGbk(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  size_t i = 0;
  // A byte of 0x81 or above takes two bytes unless it is the last, and the cut stops before a pair
  // that would cross max. Example: "上海" (4 bytes) cut to 3 keeps 2 bytes.
  while (i < max) {
    const size_t step = (static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size()) ? 2 : 1;
    if (i + step > max) break;
    i += step;
  }
  return s.substr(0, i);
}
}  // namespace

// Example: "上海A股" is 7 GBK bytes, giving 70; anything under 5 bytes, "B股" included, gets 50.
int PageTabWidth(const std::string& gbk) { return gbk.size() >= 5 ? 10 * static_cast<int>(gbk.size()) : 50; }

std::vector<std::string> PageTabCaptions() {
  std::vector<std::string> out;
  std::string all = kCaptions;
  size_t pos = 0;
  for (;;) {
    const size_t bar = all.find('|', pos);
    // Splits on '|'; the piece after the last bar is taken when no bar remains, giving the eleven
    // captions in order.
    out.push_back(all.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return out;
}

std::string MarketListName(int market, int kind) {
  if (kind < 0 || kind > 4) return {};
  // Any market other than 0 gives the Shenzhen name.
  return market == 0 ? kShLists[kind] : kSzLists[kind];
}

std::vector<PageMenuItem> BuildPageMenu(int kind, const std::vector<std::string>& sectorDefLines,
                                        const std::vector<std::string>& conditionLists,
                                        const std::vector<std::string>& watchLists) {
  std::vector<PageMenuItem> items;
  int id = kPageMenuFirstId;
  if (kind == 0) {
    int group = -1;
    for (std::string line : sectorDefLines) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (line.empty()) continue;
      // A line starting with '[' becomes a group header with its first and last characters
      // dropped, e.g. "[Energy]" becomes "Energy", then cut to 31 GBK bytes; a bare "[" gives an
      // empty caption.
      if (line[0] == '[') {
        PageMenuItem g;
        g.caption = CutGbk(line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string(), kGroupNameMax);
        g.isGroup = true;
        g.group = -1;
        items.push_back(g);
        // The group index is the header count so far minus one. Headers take no id, so the ids of
        // the items stay consecutive.
        group = static_cast<int>(std::count_if(items.begin(), items.end(), [](const PageMenuItem& i) { return i.isGroup; })) - 1;
        continue;
      }
      // A sector before the first group header sits in the popup itself.
      PageMenuItem it;
      it.caption = line;
      it.id = id++;
      it.group = group;
      items.push_back(it);
    }
    return items;
  }
  // Kinds 2 and 3 list the five Shanghai or Shenzhen names, kind 4 adds the default watch list
  // after the stored ones, and any other kind yields no items.
  std::vector<std::string> names;
  if (kind == 1) names = conditionLists;
  else if (kind == 2 || kind == 3) for (int k = 0; k < 5; ++k) names.push_back(MarketListName(kind - 2, k));
  else if (kind == 4) {
    names = watchLists;
    names.push_back(kWatchList);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    PageMenuItem it;
    it.caption = names[i];
    it.id = id++;
    // Zero-based items 10, 20 and so on are marked to start a new column.
    it.columnBreak = i > 0 && i % 10 == 0;
    items.push_back(it);
  }
  return items;
}

int PageMenuKindOfTab(int tab) {
  switch (tab) {
    case 8: return 0;
    case 10: return 1;
    case 0: return 2;
    case 1: return 3;
    case 9: return 4;
    default: return -1;
  }
}

int SplitterWidth(int x, int right) {
  // Example: x 100 with right 800 gives 103; with right 60 the upper limit is applied last, giving
  // 10.
  int w = std::max(x + 3, 33);
  w = std::min(w, right - 50);
  return w;
}

}  // namespace zv
