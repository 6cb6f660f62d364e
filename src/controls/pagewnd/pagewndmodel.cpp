#include "controls/pagewnd/pagewndmodel.h"

#include <algorithm>

namespace zv {

namespace {
// GBK bytes of the captions and list names.
const char* const kCaptions =
    "\xC9\xCF\xBA\xA3\x41\xB9\xC9|\xC9\xEE\xDB\xDA\x41\xB9\xC9|\xC8\xAB\xB2\xBF\x41\xB9\xC9|\x42\xB9\xC9|"
    "\xD6\xD0\xD0\xA1\xB0\xE5|\xB4\xB4\xD2\xB5\xB0\xE5|\xBB\xF9\xBD\xF0|\xD5\xAE\xC8\xAF|\xB0\xE5\xBF\xE9|"
    "\xD7\xD4\xD1\xA1\xB9\xC9|\xCC\xF5\xBC\xFE\xD1\xA1\xB9\xC9";
const char* const kShLists[5] = {"\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD", "\xC9\xCF\xD6\xA4\x41\xB9\xC9",
                                 "\xC9\xCF\xD6\xA4\x42\xB9\xC9", "\xC9\xCF\xD6\xA4\xD5\xAE\xC8\xAF",
                                 "\xC9\xCF\xD6\xA4\xBB\xF9\xBD\xF0"};
const char* const kSzLists[5] = {"\xC9\xEE\xD6\xA4\xD6\xB8\xCA\xFD", "\xC9\xEE\xD6\xA4\x41\xB9\xC9",
                                 "\xC9\xEE\xD6\xA4\x42\xB9\xC9", "\xC9\xEE\xD6\xA4\xD5\xAE\xC8\xAF",
                                 "\xC9\xEE\xD6\xA4\xBB\xF9\xBD\xF0"};
const char* const kWatchList = "\xD7\xD4\xD1\xA1\xB9\xC9";  // 自选股
constexpr size_t kGroupNameMax = 31;

// Cut at a byte count without splitting a double-byte character.
std::string CutGbk(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  size_t i = 0;
  while (i < max) {
    const size_t step = (static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size()) ? 2 : 1;
    if (i + step > max) break;
    i += step;
  }
  return s.substr(0, i);
}
}  // namespace

int PageTabWidth(const std::string& gbk) { return gbk.size() >= 5 ? 10 * static_cast<int>(gbk.size()) : 50; }

std::vector<std::string> PageTabCaptions() {
  std::vector<std::string> out;
  std::string all = kCaptions;
  size_t pos = 0;
  for (;;) {
    const size_t bar = all.find('|', pos);
    out.push_back(all.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return out;
}

std::string MarketListName(int market, int kind) {
  if (kind < 0 || kind > 4) return {};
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
      if (line[0] == '[') {
        PageMenuItem g;
        g.caption = CutGbk(line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string(), kGroupNameMax);
        g.isGroup = true;
        g.group = -1;
        items.push_back(g);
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
  int w = std::max(x + 3, 33);
  w = std::min(w, right - 50);
  return w;
}

}  // namespace zv
