#pragma once
// The picked-stock page the frame sends after a stock picking: "SH" or "SZ", the code and two
// blanks per stock (a kind without a market keeps the previous prefix), and the 10-byte
// entries the quote server reads.
#include <string>
#include <vector>

#include "datastore/records.h"
#include "net/protocol.h"

std::string PickedStocksText(const std::vector<StockListItem>& list);
// The text cut into 10-byte entries; a shorter last one is zero-filled.
std::vector<StockCodeEntry> PickedStocksEntries(const std::string& text);
// SetPickedStocks' second send: "SH"/"SZ" and the code, zero-filled to 10 bytes.
std::vector<StockCodeEntry> PickedStocksZeroFilled(const std::vector<StockListItem>& list);
