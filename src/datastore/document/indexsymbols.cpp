/*
 * Keeps four index codes that start as the shipped ones, are overwritten from the data root's
 * override file at the first lookup, and, for entries 1..3, follow the lowest code a table reports
 * for a kind. Every lookup goes through Ref. Ref loads once, then asks the table again when its
 * change stamp has moved or is 0. An empty answer keeps the old code. The cache is mutable so that
 * const lookups can fill it.
 */
#include "datastore/document/indexsymbols.h"

#include <utility>

#include "datastore/stockkind.h"
#include "platform/paths.h"

namespace {
const char* const kShipped[4] = {"1A0001", "399001", "399001", "100001"};
}  // namespace

std::string DefaultIndexSymbol(int n) { return n >= 0 && n <= 3 ? kShipped[n] : ""; }

bool IsDefaultMainIndex(std::string_view code) {
  for (int n = 0; n < 3; ++n)
    if (code == kShipped[n]) return true;
  return false;
}

IndexSymbols::IndexSymbols(KindFirstCodeFn firstCode, TableStampFn stamp)
    : m_firstCode(std::move(firstCode)), m_stamp(m_firstCode ? std::move(stamp) : nullptr) {}

void IndexSymbols::Load() const {
  m_loaded = true;
  for (int n = 0; n < 4; ++n) m_codes[n] = kShipped[n];
  std::string text;
  if (!zv::ReadWholeFile(zv::StorePath("IndexSymbolTxt.txt"), text)) return;
  // Only blanks separate the codes; a last code without a blank after it is not taken.
  size_t pos = text.find_first_not_of(' ');
  for (int i = 0; i < 4 && pos != std::string::npos; ++i) {
    size_t sp = text.find(' ', pos);
    if (sp == std::string::npos) break;
    m_codes[i] = text.substr(pos, sp - pos);
    pos = text.find_first_not_of(' ', sp);
  }
}

const std::string& IndexSymbols::Ref(int n) const {
  if (!m_loaded) Load();
  if (n >= 1 && m_firstCode) {
    const uint64_t stamp = m_stamp ? m_stamp() : 0;
    if (stamp == 0 || m_askedAt[n] != stamp) {
      std::string first = m_firstCode(n == 1 ? KIND_SZ_INDEX : KIND_SZ_INDEX2);
      if (!first.empty()) m_codes[n] = std::move(first);
      m_askedAt[n] = stamp;
    }
  }
  return m_codes[n];
}

std::string IndexSymbols::Symbol(int n) const {
  if (n < 0 || n > 3) return {};
  return Ref(n);
}

bool IndexSymbols::IsMain(std::string_view code) const {
  // Asked for every series read: compared in place, no copies.
  for (int n = 0; n < 3; ++n)
    if (code == Ref(n)) return true;
  return false;
}
