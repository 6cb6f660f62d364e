/*
 * Builds a small in-memory market for the sector dialogs on a document it owns. The constructor
 * opens the document's kline files, block store and stock data, then adds six stocks with share
 * counts and an index. It links the stores and creates two sectors that share one stock, and it
 * sets choose marks on two stocks. The destructor closes the three stores in the reverse order of
 * opening.
 */
#include "settings/sectordemo.h"

#include "datastore/files/klinedatafile.h"
#include "platform/gbk.h"

CSectorDemo::CSectorDemo() {
  m_doc.KlineFiles().Open();
  m_doc.m_blockStore.Open("");
  m_doc.m_stockData.Open("");
  // Share counts are floats; total and tradable shares feed MakeSectorMemberRow and, through it,
  // the sector weights.
  struct Demo {
    const char* code;
    const char* name;
    int kind;
    float total, tradable;
  } const stocks[] = {
      {"600000", "浦发银行", KIND_SH_A, 2935.2f, 2810.4f}, {"600015", "华夏银行", KIND_SH_A, 1591.4f, 1281.0f},
      {"600016", "民生银行", KIND_SH_A, 4378.2f, 3546.2f}, {"600036", "招商银行", KIND_SH_A, 2521.9f, 2062.9f},
      {"000001", "平安银行", KIND_SZ_A, 1940.6f, 1940.5f}, {"600004", "白云机场", KIND_SH_A, 236.6f, 236.6f},
  };
  for (const Demo& d : stocks) {
    const std::string name = zv::Utf8ToGbk(d.name);
    // The name is stored in GBK, and its pinyin initials are derived from that GBK text.
    m_doc.m_stockData.AddOrRenameStock(d.code, name.c_str(), CPlimoDoc::PinyinInitials(name).c_str(), d.kind);
    BaseInfoRecord* info = nullptr;
    // Share counts are set only when FindOrCreate yields a record.
    if (m_doc.m_stockData.BaseInfo().FindOrCreate(d.code, d.kind, info) && info) {
      info->fin.totalShares = d.total;
      info->fin.tradableAShares = d.tradable;
    }
  }
  m_doc.m_stockData.AddOrRenameStock("1A0001", zv::Utf8ToGbk("上证指数").c_str(), "SZZS", KIND_SH_INDEX);
  m_doc.m_blockStore.LinkStocksToQuotes();
  m_doc.m_blockStore.SyncBlocksToQuotes();
  std::vector<StockListItem> members;
  for (const char* code : {"600000", "600015", "600016", "600036"}) {
    StockListItem it{};
    zv::CopyGbkField(it.code, sizeof it.code, code);
    it.kind = KIND_SH_A;
    members.push_back(it);
  }
  // Weighting 2 is equal weights, and the new sector's code is written into m_sector for
  // SectorCode().
  m_doc.m_blockStore.AddNewBlock(zv::Utf8ToGbk("银行板块"), 2, members, &m_sector);
  StockListItem airport{};
  zv::CopyGbkField(airport.code, sizeof airport.code, "600004");
  airport.kind = KIND_SH_A;
  // Weighting 1 is float shares; this sector also holds 600000, so that stock belongs to two
  // sectors in the belonging dialog.
  m_doc.m_blockStore.AddNewBlock(zv::Utf8ToGbk("机场航运"), 1, {airport, members[0]});
  m_doc.m_blockStore.SetChooseMark("600000", KIND_SH_A);
  m_doc.m_blockStore.SetChooseMark("000001", KIND_SZ_A);
}

// Closed in the reverse order of the opens in the constructor.
CSectorDemo::~CSectorDemo() {
  m_doc.m_blockStore.Close();
  m_doc.m_stockData.Close();
  m_doc.KlineFiles().Close();
}
