#pragma once
// A subscription entry as the terminal's hosts fill it: the key text ("SH600000"), zero-padded.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "net/protocol.h"

namespace zvtest {

inline StockCodeEntry CodeEntry(std::string_view key) {
  StockCodeEntry e{};
  std::memcpy(e.text, key.data(), std::min(key.size(), sizeof e.text));
  return e;
}

}  // namespace zvtest
