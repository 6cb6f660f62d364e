#pragma once
// What the code-table page and the belonging-sectors dialog ask of the terminal around them,
// handed to their constructors by the frame's sector host (tests hand scripted ones). A missing
// service does nothing; where a button needs one, the button is greyed.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/services.h"

class CBoardState;
class CPlimoDoc;
class IKeyboardWizard;
class QEvent;
class QKeyEvent;
class QProgressBar;
class QPixmap;
class QWidget;
class CStockSelectDlg;
struct ChosenStockEntry;

struct SectorDialogServices {
  // Whether an open chart shows the code (any kind).
  std::function<bool(const std::string& code)> isStockShown;
  // The stock information dialog: code, name and pinyin (GBK) in and out; modify: the code is
  // shown but not edited. True on OK.
  std::function<bool(std::string& code, std::string& name, std::string& pinyin, bool modify, bool shanghai)>
      runStockInfo;
  // The board was brought up by the belonging-sectors dialog: the last active chart drops its
  // cross cursor (and its cursor quote window when that option is on).
  std::function<void()> leaveChartCursor;
  // The quote board's window is maximised.
  std::function<void()> maximizeBoard;
  // The board's state, where the belonging-sectors dialog opens the chosen sector.
  CBoardState* boardState = nullptr;
};

// MSG_REPORT_REFILL to the document's quote board, when there is one.
void RefillQuoteBoard(CPlimoDoc* doc);

// A character that opens the keyboard wizard in the stock dialogs: a digit or 'A'..'z'; letters
// come back upper-cased. False for anything else.
bool WizardCharOf(const QKeyEvent* event, char& c, bool& letter);

// For the dialogs' event filters: a key press that opens the wizard goes to onChar and is eaten.
bool TakeWizardKey(QEvent* event, const std::function<void(char c, bool letter)>& onChar);

// The stock chooser behind the dialogs' add buttons (typing in it runs wizard): what the user
// adds goes to onAdd. run shows it (tests script it); without one it runs modal.
void RunAddStockChooser(CPlimoDoc* doc, QWidget* parent, IKeyboardWizard* wizard,
                        const std::function<void(CStockSelectDlg&)>& run,
                        std::function<void(const std::vector<ChosenStockEntry>&)> onAdd);

// The 16-pixel picture every row of the sector and watch lists shows.
const QPixmap& SectorRowIcon();

// Message boxes of these dialogs (UTF-8 in, through zv::Prompt()).
int AskUser(const char* utf8, const char* captionUtf8, int buttons, int icon);

// A progress bar of a dialog as the store's progress: it lets pending events through while a
// sector's day series is rebuilt.
class CSectorProgress : public zv::IProgress {
 public:
  explicit CSectorProgress(QProgressBar* bar) : m_bar(bar) {}
  void Begin(const std::string& title, int total) override;
  void Step(int position, const std::string& text) override;
  bool Cancelled() override { return false; }
  void End() override;

 private:
  QProgressBar* m_bar;
};
