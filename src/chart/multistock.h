#pragma once
// What the multi-stock grid asks of the quote session: push subscriptions of the stocks on
// screen and bar requests for them. Subscriptions are counted over all views that share one
// CStockSubscriptions, so a view that stops showing a stock never ends the push another view
// still needs.
#include <map>
#include <string>

class IMultiStockLink {
 public:
  virtual ~IMultiStockLink() = default;
  // entry: "SH"/"SZ" and the code, zero-padded to 10 bytes; flag 0 push, 1 end the push.
  virtual void SubscribeStock(const char* entry, int length, int flag) = 0;
  // Bars of a stock; flag 0 day periods, 1 minute periods.
  virtual void RequestKline(const std::string& code, int kind, int flag) = 0;
};
class CStockSubscriptions {
 public:
  // link: where the pushes and the panes' bar requests go; none: they are only counted.
  explicit CStockSubscriptions(IMultiStockLink* link = nullptr) : m_link(link) {}
  IMultiStockLink* Link() const { return m_link; }
  // Counts one more view showing the entry; subscribes on the first.
  void Add(const char entry[10]);
  // Counts one view less; ends the push on the last.
  void Remove(const char entry[10]);
  int Count(const std::string& entry10) const;
  void Clear() { m_counts.clear(); }

 private:
  IMultiStockLink* m_link;
  std::map<std::string, int> m_counts;
};

// The 10-byte grid entry of a stock: market "SH"/"SZ" and at most six characters of the code.
void MultiStockEntry(const std::string& code, int kind, char out[10]);
