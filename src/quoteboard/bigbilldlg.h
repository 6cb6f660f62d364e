#pragma once
// The big-order monitor's window: the stock range to watch, the events the store detected
// (live, or extracted again from today's or past days' tick files), their statistics, the
// threshold settings, and the chart of a chosen event. It owns the store while it is open.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "datastore/quotes/bigbill.h"
#include "quoteboard/statparamdlg.h"

class CBigOrderGrid;
class CDataRecvDlg;
class CPlimoDoc;
class CRhsData;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;

class CBigBillDlg : public QDialog {
  Q_OBJECT
 public:
  struct Hooks {
    // The quote application's big-order hook: the store while open, null at closing.
    std::function<void(CRhsData*)> attachStore;
    std::function<void(const std::string&, int)> showChart;  // code, kind x 10
    // The threshold settings over the store (default: the settings dialog, modal); true when
    // OK changed something there.
    std::function<bool(CRhsData&)> editThresholds;
  };

  explicit CBigBillDlg(CPlimoDoc* doc, Hooks hooks = {}, QWidget* parent = nullptr);
  ~CBigBillDlg() override;

  // Adds a range entry (the chooser, the file, a typed code); false when not added.
  bool AddRangeEntry(const BigBillEntry& entry, bool markStocks = true);
  // The range as listed.
  std::vector<BigBillEntry> RangeEntries() const;
  void DeleteSelectedEntries();
  // Extracts again (today, or the span of days in history mode).
  void Refresh();
  void SetHistory(bool on, int32_t first = 0, int32_t last = 0);
  void OnTimer();
  void Locate(int row);
  void OnThresholds();
  // Writes the settings dialog's answer into the store; true when the mode, a class range or
  // one of the first nine bounds of either set changed.
  static bool ApplyThresholds(CRhsData& store, const StatParamSet& lots, const StatParamSet& percent, int mode);
  // Writes the range file and releases the store; false while an extraction runs.
  bool CloseNow();

  CBigOrderGrid* Grid() const { return m_pGrid; }
  // MSG_SETTINGS_CHANGED: the grid takes the board colours 18, 17 and 16 again.
  void OnSettingsChanged();
  CRhsData* Store() const { return m_store; }
  int ShownCount() const { return m_nShown; }
  int RowCapacity() const { return m_nCapacity; }
  QString StatisticsText() const;
  bool Computing() const { return m_bComputing; }
  // The extraction's progress window as it opens: its caption and the bar alone.
  static void PrepareExtractWindow(CDataRecvDlg& window, bool history);
  void SetPaused(bool on);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void BuildGrid();
  void LoadRange();
  void AskRangeChanged(const char* utf8Question);
  void GrowTo(int count);
  void RebuildStatistics();
  void ReadSwitches();
  void OfferStocks();
  void ApplyLayout();

  CPlimoDoc* m_doc;
  Hooks m_hooks;
  CRhsData* m_store = nullptr;
  CBigOrderGrid* m_pGrid = nullptr;
  QTimer* m_timer = nullptr;
  QCheckBox* m_class[4] = {};
  QRadioButton* m_today = nullptr;
  QRadioButton* m_history = nullptr;
  QDateEdit* m_first = nullptr;
  QDateEdit* m_last = nullptr;
  QTreeWidget* m_range = nullptr;
  QLineEdit* m_code = nullptr;
  QPlainTextEdit* m_stats = nullptr;
  QGroupBox* m_statsGroup = nullptr;
  QWidget* m_settings = nullptr;
  QCheckBox* m_showStats = nullptr;
  QCheckBox* m_showSettings = nullptr;
  QCheckBox* m_keep = nullptr;
  QCheckBox* m_pause = nullptr;
  QPushButton* m_refresh = nullptr;
  QPushButton* m_close = nullptr;
  int m_nCapacity = 500;
  int m_nShown = 0;
  int m_nShownBefore = 0;
  int m_nVisibleRows = 10;
  bool m_bComputing = false;
};
