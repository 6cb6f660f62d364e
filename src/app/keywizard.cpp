/*
 * Searches two sorted lists of wizard entries for typed text and offers the results as a scrolling
 * eight-row window. SetText picks the list by whether the first character is a digit. It keeps the
 * prefix ranges already narrowed for the characters shared with the previous text, and Narrow
 * extends them one character at a time. BuildMatches lists the final range's entries first, then
 * other entries whose key contains the text, dropping stock entries the optional StockName lookup
 * does not find. m_first and m_row scroll a window over that list, and Take turns the selected row
 * into a WizardChoice.
 */
#include "app/keywizard.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"

namespace {

std::string Field(const char* f, size_t n) { return zv::FieldString(f, n); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// At most n bytes, never ending inside a double-byte character.
std::string CutGbk(const std::string& s, size_t n) {
  size_t i = 0;
  while (i < s.size()) {
    // A byte of 0x81 or more opens a two-byte character unless it is the last byte. For example,
    // with a lead byte, its trail byte, 'A' and n=2, the loop keeps 2 bytes and stops before 'A'.
    const size_t w = static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
    if (i + w > n) break;
    i += w;
  }
  return s.substr(0, i);
}

bool IsStockEntry(const KeyWizardItem& item) { return item.entryKind == 0 || item.entryKind == 2; }

}  // namespace

CKeyWizardSearch::CKeyWizardSearch(const List& digits, const List& letters, StockName stockName)
    : m_digitsList(digits), m_lettersList(letters), m_stockName(std::move(stockName)) {}

bool CKeyWizardSearch::SetText(const std::string& text) {
  if (text.empty()) {
    m_previous.clear();
    m_matches.clear();
    m_row = -1;
    return false;
  }
  const bool letters = !IsDigit(text[0]);
  size_t p = 0;
  // Ranges from the previous text stay valid only for the same list. For example, "60" then "600"
  // gives p=2, keeps the ranges for lengths 0 to 2 and narrows only for the third character.
  if (letters == m_letters && !m_starts.empty())
    while (p < text.size() && p < m_previous.size() && text[p] == m_previous[p]) ++p;
  m_letters = letters;
  if (p == 0 || m_starts.empty()) {
    // Length 0 covers the whole list, [0, size).
    m_starts.assign(1, 0);
    m_ends.assign(1, static_cast<int>(Searched().size()));
  } else {
    m_starts.resize(p + 1);
    m_ends.resize(p + 1);
  }
  m_previous = text;
  Narrow(p);
  BuildMatches();
  m_first = 0;
  m_row = m_matches.empty() ? -1 : 0;
  return true;
}

// Keys of a range share its first j characters; in a sorted list those with a given next
// character are contiguous.
void CKeyWizardSearch::Narrow(size_t from) {
  const List& list = Searched();
  for (size_t j = from; j < m_previous.size(); ++j) {
    const int s = m_starts[j], e = m_ends[j];
    const char c = m_previous[j];
    // Keys shorter than j+1 give '\0' here, so they never match a typed character.
    auto at = [&](int i) { return std::strlen(list[i]->key) > j ? list[i]->key[j] : '\0'; };
    int k = s;
    while (k < e && at(k) != c) ++k;
    // No key goes on with c, so an empty range at e is recorded. Every later step then finds s ==
    // e and stays empty.
    if (k == e) {
      m_starts.push_back(e);
      m_ends.push_back(e);
      continue;
    }
    int end = k + 1;
    while (end < e && at(end) == c) ++end;
    m_starts.push_back(k);
    m_ends.push_back(end);
  }
}

void CKeyWizardSearch::BuildMatches() {
  const List& list = Searched();
  const int s = RangeStart(), e = RangeEnd();
  m_matches.clear();
  auto keep = [&](int i) {
    if (!IsStockEntry(*list[i]) || !m_stockName) return true;
    // Entries whose stock left the table are dropped here so that rows and matches line up.
    const KeyWizardItem& item = *list[i];
    const std::string code = item.entryKind == 2 ? Field(item.name, sizeof item.name) : Field(item.key, sizeof item.key);
    return m_stockName(code, item.stockKind, nullptr);
  };
  for (int i = s; i < e; ++i)
    if (keep(i)) m_matches.push_back(i);
  const int n = static_cast<int>(list.size());
  for (int i = 0; i < n; ++i) {
    // Skipping [s, e) keeps prefix matches, already added above, from being listed twice. When s
    // == e nothing is skipped.
    if (i == s) i = e;
    if (i >= n) break;
    if (std::strstr(list[i]->key, m_previous.c_str()) && keep(i)) m_matches.push_back(i);
  }
}

int CKeyWizardSearch::RowCount() const {
  // For example, 11 matches with m_first 5 leave 6 rows. 20 matches are capped at 8.
  const int left = static_cast<int>(m_matches.size()) - m_first;
  return std::clamp(left, 0, kRows);
}

const KeyWizardItem* CKeyWizardSearch::RowItem(int row) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  return Searched()[m_matches[m_first + row]];
}

std::string CKeyWizardSearch::RowText(int row) const {
  const KeyWizardItem* item = RowItem(row);
  if (!item) return {};
  std::string key = Field(item->key, sizeof item->key);
  if (key.size() < 6) key.append(6 - key.size(), ' ');
  std::string shown = Field(item->name, sizeof item->name);
  if (IsStockEntry(*item) && m_stockName) {
    const std::string code = item->entryKind == 2 ? shown : Field(item->key, sizeof item->key);
    std::string name;
    if (m_stockName(code, item->stockKind, &name)) shown = name;
  }
  return key + " " + CutGbk(shown, 8);
}

void CKeyWizardSearch::SelectRow(int row) { m_row = row >= 0 && row < RowCount() ? row : -1; }

void CKeyWizardSearch::MoveUp() {
  // At the top row the window scrolls back instead, keeping the selection on row 0.
  if (m_row > 0) {
    --m_row;
  } else if (m_row == 0 && m_first > 0) {
    --m_first;
  }
}

void CKeyWizardSearch::MoveDown() {
  const int total = static_cast<int>(m_matches.size());
  if (m_row < 0) {
    if (total > 0) m_row = 0;
    return;
  }
  // The selection stops at row 5 while more matches follow below the window.
  if (m_row >= 5 && m_first + kRows < total) {
    ++m_first;
  } else if (m_row + 1 < RowCount()) {
    ++m_row;
  }
}

WizardChoice CKeyWizardSearch::Take() const {
  WizardChoice c;
  const KeyWizardItem* item = RowItem(m_row);
  if (!item) return c;
  c.chosen = true;
  const std::string key = Field(item->key, sizeof item->key);
  const std::string text = Field(item->name, sizeof item->name);
  switch (item->entryKind) {
    // This stock kind carries its code in the name field, as in BuildMatches and RowText.
    case 2:
      c.text = text;
      c.isStock = true;
      c.stockKind = item->stockKind;
      break;
    case 0:
      c.text = key;
      c.isStock = true;
      c.stockKind = item->stockKind;
      break;
    case 1: c.text = key; break;
    default:
      // A Chinese-named indicator is keyed by its initials: hand back the name.
      c.text = text.compare(0, key.size(), key) == 0 ? key : text;
      break;
  }
  return c;
}

CKeyWizardSearch::StockName DocumentStockName(CPlimoDoc& doc) {
  // The lambda holds doc by reference, so the document must outlive the returned function. A
  // FindStock result of 0 or less, or no record, counts as absent.
  return [&doc](const std::string& code, int kind, std::string* name) {
    StockRecord* rec = nullptr;
    if (doc.m_stockData.FindStock(code.c_str(), rec, kind) <= 0 || !rec) return false;
    if (name) *name = zv::FieldString(rec->name, sizeof rec->name);
    return true;
  };
}

bool CDialogKeyboardWizard::ChooseStock(char first, bool, std::string& code, int& kind) {
  const WizardChoice choice = m_ask(first);
  // The outputs are written only for a chosen stock. Otherwise code and kind keep their values.
  if (!choice.chosen || !choice.isStock) return false;
  code = choice.text;
  kind = choice.stockKind;
  return true;
}
