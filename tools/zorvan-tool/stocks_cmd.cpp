// zorvan-tool stocks [KIND]: the stock table as CSV, read from the file without changing it
// (the terminal may have it open).
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "datastore/records.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

// Kind -1 matches every record, and 13 to 18 group stored kinds; for example, 15 is stored kind 4
// whose code starts with "002" (rfind at position 0 tests a prefix). Any other value must equal
// r.kind.
bool InKind(const StockRecord& r, const std::string& code, int kind) {
  switch (kind) {
    case -1: return true;
    case 13: return r.kind == 1 || r.kind == 4;
    case 14: return r.kind == 2 || r.kind == 5;
    case 15: return r.kind == 4 && code.rfind("002", 0) == 0;
    case 16: return r.kind == 4 && code.rfind("300", 0) == 0;
    case 17: return r.kind == 8 || r.kind == 9;
    case 18: return r.kind == 6 || r.kind == 7;
    default: return r.kind == kind;
  }
}

int Stocks(const zvtool::Args& args) {
  auto opts = zvtool::ParseOptions(args, {});
  int kind = -1;
  // No option takes a value and none is accepted, so any option at all is a usage error.
  if (opts.words.size() > 1 || !opts.options.empty()) return zvtool::Usage("stocks [KIND]");
  if (opts.words.size() == 1) {
    const std::string& w = opts.words[0];
    // from_chars must consume the whole word, so "7x" fails the end check, and a value outside
    // 0..18 exits with 2.
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), kind);
    if (ec != std::errc() || p != w.data() + w.size() || kind < 0 || kind > 18) {
      std::cerr << "stocks: KIND is 0..18\n";
      return 2;
    }
  }
  std::string path = zv::StorePath("cfg\\stockdat.dat");
  std::string data;
  // The whole file is read into memory; only this copy is parsed, and the file is left untouched.
  if (!zv::ReadWholeFile(path, data)) {
    std::cerr << "stocks: cannot read " << path << "\n";
    return 1;
  }
  StockDatHeader h;
  if (data.size() < sizeof h) {
    std::cerr << "stocks: " << path << " is too short\n";
    return 1;
  }
  std::memcpy(&h, data.data(), sizeof h);
  // The header must carry the magic and a non-negative count, and the count's records must fit in
  // the data; for example, a count of 3 needs sizeof h + 3 * sizeof(StockRecord) bytes. Trailing
  // bytes beyond that are accepted.
  if (h.magic != STORE_MAGIC || h.count < 0 ||
      sizeof h + static_cast<size_t>(h.count) * sizeof(StockRecord) > data.size()) {
    std::cerr << "stocks: " << path << " is not a stock table\n";
    return 1;
  }
  struct Row {
    int kind;
    std::string code;
    // slot is the record's byte offset in data, so the print pass re-copies the record instead of
    // storing it in the row.
    size_t slot;
  };
  std::vector<Row> rows;
  for (int32_t i = 0; i < h.count; ++i) {
    const size_t off = sizeof h + static_cast<size_t>(i) * sizeof(StockRecord);
    StockRecord r;
    // memcpy into a local copies the record whatever the alignment of its offset within the
    // string.
    std::memcpy(&r, data.data() + off, sizeof r);
    // Deleted records and kinds at or above STOCK_KIND_COUNT are dropped before the kind filter.
    if (r.deleted || r.kind >= STOCK_KIND_COUNT) continue;
    std::string code = zv::FieldString(r.code, sizeof r.code);
    if (InKind(r, code, kind)) rows.push_back({r.kind, code, off});
  }
  // The order of the kind indexes: by kind, then by code.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    // stable_sort keeps file order among rows with equal kind and code.
    return a.kind != b.kind ? a.kind < b.kind : a.code < b.code;
  });
  std::cout << "code,kind,name,prev_close,open,high,low,price,volume,amount\n";
  for (const Row& row : rows) {
    StockRecord r;
    std::memcpy(&r, data.data() + row.slot, sizeof r);
    // The name field is GBK and is converted to UTF-8; text fields go through CsvField.
    std::cout << zvtool::CsvField(row.code) << ',' << row.kind << ','
              << zvtool::CsvField(zv::GbkToUtf8(zv::FieldString(r.name, sizeof r.name))) << ',' << zvtool::FloatText(r.prevClose) << ','
              << zvtool::FloatText(r.open) << ',' << zvtool::FloatText(r.high) << ',' << zvtool::FloatText(r.low) << ',' << zvtool::FloatText(r.price) << ','
              << zvtool::FloatText(r.volume) << ',' << zvtool::FloatText(r.amount) << '\n';
  }
  return 0;
}

ZORVAN_TOOL_COMMAND("stocks", "stocks [KIND]", Stocks);

}  // namespace
