#pragma once
// The picking benchmarks' market: random-walk day bars of many stocks in the K-line files and the
// stock table of a document whose data root the caller has set up.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "platform/services.h"

namespace zvbench {

// `stocks` stocks, alternately Shanghai (600000 + i/2) and Shenzhen (i/2 + 1), of `bars` day bars
// from 2015-01-05, each stored in its table at its last close; `list` (if given) gets them in order.
inline void WriteRandomMarket(CPlimoDoc& doc, int stocks, int bars, std::vector<StockListItem>* list = nullptr) {
  uint32_t s = 12345;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1 << 24);
  };
  std::vector<KlineRecord> walk(static_cast<size_t>(bars));
  const int32_t t0 = static_cast<int32_t>(zv::MakeLocalTime(2015, 1, 5, 15));
  for (int i = 0; i < stocks; ++i) {
    const bool sh = i % 2 == 0;
    char code[16];
    std::snprintf(code, sizeof code, "%06d", sh ? 600000 + i / 2 : i / 2 + 1);
    const int kind = sh ? KIND_SH_A : KIND_SZ_A;
    float price = 5.0f + 20.0f * next();
    for (int b = 0; b < bars; ++b) {
      KlineRecord& k = walk[static_cast<size_t>(b)];
      k = {};
      k.time = t0 + b * 86400;
      k.open = price;
      price *= 1.0f + (next() - 0.5f) * 0.06f;
      k.close = price;
      k.high = std::max(k.open, k.close) * 1.01f;
      k.low = std::min(k.open, k.close) * 0.99f;
      k.volume = 1e5f + 1e6f * next();
      k.amount = k.volume * price;
    }
    WriteKline(doc.KlineFiles(), code, kind, walk.data(), bars, true);
    StockRecord* r = nullptr;
    doc.m_stockData.FindOrAddStock(code, r, kind);
    if (r) r->price = price;
    if (list) {
      StockListItem item{};
      std::strcpy(item.code, code);
      item.kind = kind;
      list->push_back(item);
    }
  }
}

}  // namespace zvbench
