#include "net/sessionstores.h"

#include "datastore/klinedatafile.h"
#include "datastore/tickdatafile.h"

bool CSessionStores::Open() {
  if (m_open) return true;
  g_pMainDoc = &m_doc;
  m_doc.CreateFolders();
  m_doc.ReadSettings();
  m_doc.ApplySettingsDefaults();
  m_doc.SetToday();
  m_doc.LoadTradeTimes();
  // The sector store first: the stock table's sector pseudo-stocks follow its sectors.
  m_doc.m_blockStore.Open("");
  m_doc.m_stockData.Open("");
  if (!m_doc.m_stockData.IsOpen()) {
    m_doc.m_blockStore.Close();
    g_pMainDoc = nullptr;
    return false;
  }
  OpenKlineFiles();
  OpenTickFiles();
  m_doc.m_blockStore.LinkStocksToQuotes();
  m_doc.m_blockStore.SyncBlocksToQuotes();
  m_compute.Bind(&m_doc.m_stockData, &m_doc.m_tradeTime);
  QuoteHooks hooks;
  hooks.ticks = &m_ticks;
  hooks.sectors = &m_doc.m_blockStore;
  m_compute.SetHooks(hooks);
  m_open = true;
  return true;
}

void CSessionStores::Close() {
  if (!m_open) return;
  m_compute.SetHooks(QuoteHooks{});
  CloseTickFiles();
  CloseKlineFiles();
  m_doc.m_blockStore.Close();
  m_doc.m_stockData.Close();
  if (g_pMainDoc == &m_doc) g_pMainDoc = nullptr;
  m_open = false;
}
