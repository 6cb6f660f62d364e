// The sector management dialog opened over 1,000 sectors: the list filled from the store and
// the first paint. Own executable: it needs a QApplication (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <memory>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klinedatafile.h"
#include "platform/services.h"
#include "settings/sectormanagedlg.h"
#include "support/tempdir.h"

namespace {

// The QApplication is built only on the first call and kept for the whole process; the offscreen
// platform is chosen only when QT_QPA_PLATFORM is unset.
void SettingsApp() {
  static int argc = 1;
  static char name[] = "zorvan_settings_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    zv::SetupTimeZone();
    return new QApplication(argc, argv);
  }();
  (void)app;
}

class ThousandSectors {
 public:
  // Adds 3,000 Shanghai stocks coded 600000 to 602999, each with base info of 100 shares, then
  // 1,000 sectors B0 to B999; sector k holds stocks 3k and 3k+1, so B5 holds 600015 and 600016.
  ThousandSectors() {
    m_doc.KlineFiles().Open();
    m_doc.m_blockStore.Open("");
    m_doc.m_stockData.Open("");
    std::vector<StockListItem> all;
    for (int i = 0; i < 3000; ++i) {
      StockListItem it{};
      std::snprintf(it.code, sizeof it.code, "6%05d", i);
      it.kind = KIND_SH_A;
      m_doc.m_stockData.AddOrRenameStock(it.code, "S", "", KIND_SH_A);
      BaseInfoRecord* info = nullptr;
      m_doc.m_stockData.BaseInfo().FindOrCreate(it.code, KIND_SH_A, info);
      info->fin.totalShares = info->fin.tradableAShares = 100;
      all.push_back(it);
    }
    for (int k = 0; k < 1000; ++k) {
      char sector[16];
      std::snprintf(sector, sizeof sector, "B%d", k);
      m_doc.m_blockStore.AddNewBlock(sector, k % 3, {all[static_cast<size_t>(k * 3)], all[static_cast<size_t>(k * 3 + 1)]});
    }
  }
  // The stores are closed in the body, which runs before m_doc and then m_root are destroyed.
  ~ThousandSectors() {
    m_doc.m_blockStore.Close();
    m_doc.m_stockData.Close();
    m_doc.KlineFiles().Close();
  }
  CPlimoDoc& Doc() { return m_doc; }

 private:
  // Declared before m_doc, so it is constructed before the document and destroyed after it.
  zvtest::TempRoot m_root;
  CPlimoDoc m_doc;
};

void BM_OpenSectorManager1000Sectors(benchmark::State& state) {
  SettingsApp();
  // Static, so the 1,000 sectors are built once, outside the timed loop, and shared by every
  // iteration.
  static ThousandSectors market;
  for (auto _ : state) {
    // A new dialog each iteration, so the time covers filling the list, showing the dialog and its
    // first paint via grab.
    CBlockManageDlg dlg(&market.Doc());
    dlg.show();
    QApplication::processEvents();
    QPixmap shot = dlg.grab();
    benchmark::DoNotOptimize(shot);
  }
  state.counters["sectors"] = market.Doc().m_blockStore.GetBlockCount();
}
BENCHMARK(BM_OpenSectorManager1000Sectors)->Unit(benchmark::kMillisecond);

}  // namespace
