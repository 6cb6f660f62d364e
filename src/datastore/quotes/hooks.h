#pragma once
// What the stock table and the quote application ask of the rest of the terminal: the quote
// board, the keyboard wizard, the sector store, the big-order monitor, the status bar and the
// tick files. Each hook is optional; a missing one is simply not called.
#include <cstdint>
#include <string>
#include <vector>

struct StockRecord;
struct QuoteRecord;

// Quote board: rebuild or grow its rows when a new stock of a kind arrives.
class IQuoteBoardHooks {
 public:
  virtual ~IQuoteBoardHooks() = default;
  virtual void RefillKindRows(int kind) = 0;
  virtual void EnsureGridRows(int kind) = 0;
};

// Keyboard wizard: pinyin initials of a GBK name and the wizard entries of a new stock.
class IKeyWizardHooks {
 public:
  virtual ~IKeyWizardHooks() = default;
  virtual std::string GetPinyinInitials(const std::string& name) = 0;
  virtual void AddKeyWizardItem(const std::string& code, int kind, const std::string& name,
                                const std::string& pinyin) = 0;
  virtual void RemoveKeyWizardItem(const std::string& /*code*/, int /*kind*/) {}
};

// Keyboard wizard as a dialog runs it for a character typed on a stock field or list: the first
// character (letters upper-cased; letter: search by pinyin). True with the chosen stock's code
// and kind; false when nothing or no stock was chosen. The terminal hands its wizard to the
// dialogs it opens; a dialog without one takes the character as typed or not at all.
class IKeyboardWizard {
 public:
  virtual ~IKeyboardWizard() = default;
  virtual bool ChooseStock(char first, bool letter, std::string& code, int& kind) = 0;
};

// Sector store: the link value (0 = none) of a stock's sector-store record.
class ISectorLinkHooks {
 public:
  virtual ~ISectorLinkHooks() = default;
  virtual int32_t FindBlockStock(const std::string& code, int kind) = 0;
};

// Sector store: its live sectors in slot order (code "8Kxxxx" and GBK name), which the stock
// table's sector pseudo-stocks follow when it opens after a clean close. False while the
// store is closed: the pseudo-stocks are then left as they are.
struct LiveSector {
  std::string code;
  std::string name;
};
class ISectorListHooks {
 public:
  virtual ~ISectorListHooks() = default;
  virtual bool LiveSectors(std::vector<LiveSector>& out) = 0;
};

// Big-order monitor: consulted before a monitored stock's record changes.
class IBigOrderHooks {
 public:
  virtual ~IBigOrderHooks() = default;
  virtual bool IsSwitchedOn() = 0;
  virtual void DetectBigOrders(const StockRecord& record, const QuoteRecord& quote) = 0;
};

// Status bar: the big-order ticker.
class IStatusBarHooks {
 public:
  virtual ~IStatusBarHooks() = default;
  virtual void SetBigBillTicker(const std::string& code, const std::string& type, int32_t volume,
                                float price, int flag) = 0;
};

// Live tick files: one tick of the record's current quote; reset empties the stock's list first.
class ITickRecorder {
 public:
  virtual ~ITickRecorder() = default;
  virtual void WriteTick(StockRecord& record, bool reset) = 0;
};

struct QuoteHooks {
  IQuoteBoardHooks* board = nullptr;
  IKeyWizardHooks* wizard = nullptr;
  ISectorLinkHooks* sectors = nullptr;
  IBigOrderHooks* bigOrders = nullptr;
  IStatusBarHooks* statusBar = nullptr;
  ITickRecorder* ticks = nullptr;
};
