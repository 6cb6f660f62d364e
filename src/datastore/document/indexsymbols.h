#pragma once
// The main index symbols: 0 the Shanghai composite, 1 and 2 the Shenzhen indices, 3 the last
// of the strip. Each document holds its own, over its own stock table.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The code of symbol n (0..3) as shipped, before a data root's "IndexSymbolTxt.txt" or a stock
// table changes it; "" for other numbers. For code that holds no document.
std::string DefaultIndexSymbol(int n);
// One of the shipped codes of symbols 0..2.
bool IsDefaultMainIndex(std::string_view code);

// Gives the lowest code of a kind's index, or "" when the index is empty or absent.
using KindFirstCodeFn = std::function<std::string(int kind)>;
// The change stamp of the table a lookup reads (CRealTimeData::ChangeStamp, never 0; 0 reads
// as unknown).
using TableStampFn = std::function<uint64_t()>;

class IndexSymbols {
 public:
  // The shipped codes and the override file alone.
  IndexSymbols() = default;
  // Entries 1..3 follow the lowest code of kind 3 / 10 of a table. With a stamp, an entry asks
  // the table again only once the stamp moved; without one, at every ask. A code the table
  // gave stays while the kind is empty.
  IndexSymbols(KindFirstCodeFn firstCode, TableStampFn stamp);

  // Code of symbol n (0..3; other numbers give ""). The override file of the data root is read
  // at the first ask, and only then.
  std::string Symbol(int n) const;
  // Symbols 0..2 are the main indices.
  bool IsMain(std::string_view code) const;

 private:
  const std::string& Ref(int n) const;
  void Load() const;

  KindFirstCodeFn m_firstCode;
  TableStampFn m_stamp;
  mutable bool m_loaded = false;
  mutable std::string m_codes[4];
  // The table's stamp when each entry last asked it; 0 when it has not (stamps start at 1).
  mutable uint64_t m_askedAt[4] = {};
};
