#pragma once
// What the charts of one terminal share. The frame owns one and hands it to every view it
// makes; a headless chart made without one keeps its own.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "chart/multistock.h"
#include "datastore/klinetransfer.h"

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

struct CChartShared {
  // multiStockLink: where the multi-stock grid's pushes and bar requests go; none: they are only counted.
  explicit CChartShared(IMultiStockLink* multiStockLink = nullptr) : multiStock(multiStockLink) {}
  KlineHistorySlot history;
  CStockSubscriptions multiStock;  // the multi-stock grid's pushes, counted over the views
  // Simulated bars the user added, by stock code (in memory only); the chart appends them
  // after the real bars.
  std::map<std::string, KlineArray> simulated;
};
