#pragma once
// The keyboard wizard's search over the document's two sorted arrays (codes and short
// commands; pinyin and indicators), without a window: the prefix ranges narrowed character by
// character, the match list (prefix matches first, then keys holding the text elsewhere), the
// eight-row window over it, and what a chosen entry hands back.
#include <functional>
#include <string>
#include <vector>

#include "datastore/quotes/hooks.h"
#include "datastore/records.h"

class CPlimoDoc;

struct WizardChoice {
  bool chosen = false;
  std::string text;  // stock code, short code or indicator name (GBK)
  bool isStock = false;
  int stockKind = 0;
};

// The wizard as the dialogs run it: ask shows the wizard (or a test's answer); only a stock
// is a choice.
class CDialogKeyboardWizard : public IKeyboardWizard {
 public:
  explicit CDialogKeyboardWizard(std::function<WizardChoice(char first)> ask) : m_ask(std::move(ask)) {}
  bool ChooseStock(char first, bool letter, std::string& code, int& kind) override;

 private:
  std::function<WizardChoice(char first)> m_ask;
};

class CKeyWizardSearch {
 public:
  static constexpr int kRows = 8;
  using List = std::vector<KeyWizardItem*>;
  // The GBK name of a stock entry's stock, or false when it is not in the stock table.
  using StockName = std::function<bool(const std::string& code, int kind, std::string* name)>;

  CKeyWizardSearch(const List& digits, const List& letters, StockName stockName = {});

  // The search text changed (EN_CHANGE). Returns false when the text is empty: the window then
  // closes without a choice.
  bool SetText(const std::string& text);
  const std::string& Text() const { return m_previous; }
  bool LettersMode() const { return m_letters; }
  const List& Searched() const { return m_letters ? m_lettersList : m_digitsList; }
  // Indices into Searched(), in display order.
  const std::vector<int>& Matches() const { return m_matches; }
  int RangeStart() const { return m_starts.empty() ? 0 : m_starts.back(); }
  int RangeEnd() const { return m_ends.empty() ? 0 : m_ends.back(); }

  // The eight-row window: first shown match and the selected row (-1 none).
  int FirstShown() const { return m_first; }
  int SelectedRow() const { return m_row; }
  int RowCount() const;
  const KeyWizardItem* RowItem(int row) const;
  // "KEY   " padded to 6, a blank, the first 8 bytes of the shown text (the stock's name for
  // stock entries).
  std::string RowText(int row) const;
  void SelectRow(int row);
  void MoveUp();
  void MoveDown();

  // Enter or a double click: the selected entry's result (chosen false without a selection).
  WizardChoice Take() const;

 private:
  void Narrow(size_t from);
  void BuildMatches();

  const List& m_digitsList;
  const List& m_lettersList;
  StockName m_stockName;
  bool m_letters = false;
  std::string m_previous;
  std::vector<int> m_starts, m_ends;  // [L] for the first L characters
  std::vector<int> m_matches;
  int m_first = 0;
  int m_row = -1;
};

// The stock-name lookup over the document's stock table.
CKeyWizardSearch::StockName DocumentStockName(CPlimoDoc& doc);
