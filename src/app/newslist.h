#pragma once
// The status bar's news: at most five items, a title seen before is dropped, and once all
// five slots are used a new title replaces them in turn (the turn carries across fetches).
#include <string>
#include <vector>

struct NewsItem {
  std::string title, content, date;  // GBK; content and date lead with four blanks
};

class CNewsList {
 public:
  static constexpr size_t kSlots = 5;
  void Add(NewsItem item);
  // Items of an XML reply's document element ("title", "content", "date" children). False when
  // the text has no document element (nothing changes then).
  bool AddXml(const std::string& text);
  const std::vector<NewsItem>& Items() const { return m_items; }

 private:
  std::vector<NewsItem> m_items;
  size_t m_turn = 0;
};
