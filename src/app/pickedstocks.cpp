/*
 * Builds the picked-stock page in two forms for the frame to send. One is the text of prefix, code
 * and two blanks per stock, cut into entries. The other is a zero-filled entry per stock. The
 * market of each stock comes from the quote session's market code for its kind.
 */
#include "app/pickedstocks.h"

#include <string_view>

#include "net/protocol.h"
#include "net/quotesession.h"
#include "platform/gbk.h"

namespace {

const char* Prefix(int kind, const char* previous) {
  const int market = CQuoteSession::GetMarketCode(kind);
  // A kind with no market (a negative code) reuses the prefix of the stock before it; at the start
  // of the list that prefix is empty.
  if (market < 0) return previous;
  return market == MARKET_SH ? "SH" : "SZ";
}

}  // namespace

std::string PickedStocksText(const std::vector<StockListItem>& list) {
  std::string text;
  const char* prefix = "";
  for (const StockListItem& item : list) {
    prefix = Prefix(item.kind, prefix);
    text += prefix;
    text += zv::FieldString(item.code, sizeof item.code);
    text += "  ";
  }
  return text;
}

std::vector<StockCodeEntry> PickedStocksEntries(const std::string& text) {
  std::vector<StockCodeEntry> out;
  // The text is stepped in entry-sized pieces, so the last piece may hold fewer bytes than an
  // entry.
  for (size_t at = 0; at < text.size(); at += sizeof(StockCodeEntry))
    out.push_back(zv::net::MakeStockCodeEntry(std::string_view(text).substr(at)));
  return out;
}

std::vector<StockCodeEntry> PickedStocksZeroFilled(const std::vector<StockListItem>& list) {
  std::vector<StockCodeEntry> out;
  for (const StockListItem& item : list) {
    // Unlike Prefix, this gives every kind that is not SH, including one without a market, the SZ
    // prefix.
    const char* market = CQuoteSession::GetMarketCode(item.kind) == MARKET_SH ? "SH" : "SZ";
    out.push_back(zv::net::MakeStockCodeEntry(market + zv::FieldString(item.code, sizeof item.code)));
  }
  return out;
}
