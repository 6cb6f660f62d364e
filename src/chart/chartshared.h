#pragma once
// What the charts of one terminal share. The frame owns one and hands it to every view it
// makes; a headless chart made without one keeps its own.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "chart/multistock.h"
#include "datastore/files/klinetransfer.h"
#include "datastore/files/selflinestore.h"

// The one pending older-history request of the charts, and the quote socket's send path. A
// request is cleared by the range restore, by any answer for its code and after
// kTimeoutSeconds, so a lost answer never blocks older history for good.
struct KlineHistorySlot {
  static constexpr int kTimeoutSeconds = 15;
  std::string m_histCode;  // empty = none pending
  int32_t m_histBarCount = -1, m_histLast = -1, m_histShown = -1, m_histVisible = -1;
  int32_t m_histMode = -1;  // -1 scroll, 1 zoom out
  int64_t m_sentAt = 0;
  // Sends one whole frame on the quote socket; the bytes sent. Unset = no connection.
  std::function<int(const void* frame, int length)> send;

  void Clear();
  // An answer of the quote server arrived for code (any answer, bars or none).
  void OnAnswer(const std::string& code);
  // Clears a request older than the time-out; true when it did.
  bool Expire(int64_t now);
};

// Quote subscriptions of all views, counted per key: a view switching stocks never drops a
// stock another view still shows. A key no view shows any more stays subscribed until some
// view subscribes another one (the last shown stock keeps its quotes flowing).
class CKlineSubscriptions {
 public:
  struct Change {
    std::vector<std::string> unsubscribe;
    bool subscribe = false;  // the new key was not subscribed yet
  };
  // The view holding `held` (empty: none) now shows `key`.
  Change Move(const std::string& held, const std::string& key);
  // A view holding `key` closes: the key is kept subscribed while unused.
  void Release(const std::string& key);
  // A stock laid over a chart holds `key` as a shown one does; true when it was not subscribed.
  bool Hold(const std::string& key);
  // The overlay is gone: true when nothing holds `key` any more and it is to be unsubscribed
  // now (an overlay's stock is nobody's last shown stock).
  bool Drop(const std::string& key);
  int Count(const std::string& key) const;
  bool Subscribed(const std::string& key) const { return m_counts.count(key) > 0; }
  void Clear() { m_counts.clear(); }

 private:
  std::map<std::string, int> m_counts;  // 0 = subscribed, shown by no view
};

class CChartShared {
 public:
  // multiStockLink: where the multi-stock grid's pushes and bar requests go; none: they are only counted.
  explicit CChartShared(IMultiStockLink* multiStockLink = nullptr) : multiStock(multiStockLink) {}
  KlineHistorySlot history;
  CStockSubscriptions multiStock;  // the multi-stock grid's pushes, counted over the views
  // Simulated bars the user added, by stock code (in memory only); the chart appends them
  // after the real bars.
  std::map<std::string, KlineArray> simulated;
  CKlineSubscriptions subscriptions;  // the views' quote subscriptions
  // The side panel's tab strip: 25 until a strip was drawn, then measured at every drawing.
  int panelTabHeight = 25;
  int maCycle = 0;  // the moving-average set the '.' key of any view shows next
  // The user's drawn lines, one store over the data root's two files (opened on first use), so
  // two views never append an entry at the same place or write over each other.
  CSelfLineStore& SelfLines();

 private:
  CSelfLineStore m_selfLines;
};
