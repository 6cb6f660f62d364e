/*
 * Builds and caches a two-part report of which featured screening formulas hold on a stock's
 * latest bars. CollectFormulas turns the condition formulas of the two featured groups into
 * conditions at one period. Evaluate runs them over a stock's bars and keeps the two texts, and
 * Select shows a kept report again without evaluating. Reports are keyed by stock, by hashes of
 * the conditions and formula texts, and by a hash of the bars before the last day plus that day's
 * date. m_evaluating blocks collecting, selecting and evaluating while a run is in progress.
 */
#include "picking/pickevalreport.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "datastore/document/plimodoc.h"
#include "datastore/quotes/tradetime.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "picking/conditionengine.h"
#include "platform/gbk.h"

namespace {

// Folds a byte run into a running hash; the multiplication makes the order of runs part of the
// result.
uint64_t Mix(uint64_t h, std::string_view bytes) {
  return (h ^ std::hash<std::string_view>{}(bytes)) * 0x9E3779B97F4A7C15ULL + bytes.size();
}

template <class T>
std::string_view Bytes(const T* p, size_t n) {
  return {reinterpret_cast<const char*>(p), n * sizeof(T)};
}

const std::string& FeaturedGroup(int i) {
  // Formula groups are compared as GBK, so the names are converted once.
  static const std::string groups[2] = {zv::Utf8ToGbk("01 指标选股"), zv::Utf8ToGbk("02 特色选股公式")};
  return groups[i];
}

}  // namespace

CPickEvalReport::CPickEvalReport(CPlimoDoc* doc) : m_doc(doc) {}

PickEvalKey CPickEvalReport::KeyFor(const std::string& code, int kind, int barCount, const KlineRecord* bars) const {
  PickEvalKey key{code, kind, 0, 0};
  ++m_keysHashed;
  // The conditions are hashed as raw bytes, so a change of name, parameter or bars needed changes
  // the key.
  key.formulas = Mix(Mix(0, Bytes(m_group1.data(), m_group1.size())), Bytes(m_group2.data(), m_group2.size()));
  // The two groups' formulas: their texts decide which hold, their notes are the report's words,
  // and one moving into or out of a group changes what is collected. A formula elsewhere counts
  // only when its name is collected: the words are looked up by name.
  if (m_doc) {
    std::vector<std::string> names;
    for (const auto* group : {&m_group1, &m_group2})
      for (const ConditionItem& c : *group) names.push_back(zv::FieldString(c.name, sizeof c.name));
    std::sort(names.begin(), names.end());
    const std::string& g1 = FeaturedGroup(0);
    const std::string& g2 = FeaturedGroup(1);
    for (const CFormularContent* f : m_doc->m_formulaLists[FORMULAR_CONDITION])
      if (f && (f->m_group == g1 || f->m_group == g2 || std::binary_search(names.begin(), names.end(), f->m_name)))
        for (const std::string* s : {&f->m_group, &f->m_name, &f->m_source, &f->m_notes, &f->m_description})
          key.formulas = Mix(key.formulas, *s);
  }
  // Bars are taken to be in date order. Only bars dated before the last bar's day are hashed, plus
  // that date, so updates to the last day's bars keep the key while a new day changes it.
  if (barCount > 0 && bars) {
    const int32_t last = TimeToYmd(bars[barCount - 1].time);
    const KlineRecord* day =
        std::partition_point(bars, bars + barCount, [last](const KlineRecord& b) { return TimeToYmd(b.time) < last; });
    key.bars = Mix(Mix(0, Bytes(bars, static_cast<size_t>(day - bars))), Bytes(&last, 1));
  }
  return key;
}

void CPickEvalReport::SetTexts(std::string result1, std::string result2, unsigned stamp) {
  // Equal texts keep the current stamp. Otherwise a kept stamp is reused, and 0 draws a new one
  // from m_stamps.
  if (result1 == m_result1 && result2 == m_result2) return;
  m_result1 = std::move(result1);
  m_result2 = std::move(result2);
  m_textStamp = stamp ? stamp : ++m_stamps;
}

void CPickEvalReport::CollectFormulas(int period, bool force) {
  // A call during an evaluation changes nothing, so the groups being run are never cleared under
  // it.
  if (m_evaluating || (m_collected && !force)) return;
  m_group1.clear();
  m_group2.clear();
  if (!m_doc) return;
  const std::string& g1 = FeaturedGroup(0);
  const std::string& g2 = FeaturedGroup(1);
  const int pi = PeriodToIndex(period);
  const bool perPeriod = FormularParamsPerPeriod(m_doc);
  for (CFormularContent* f : m_doc->m_formulaLists[FORMULAR_CONDITION]) {
    if (!f || (f->m_group != g1 && f->m_group != g2) || f->m_block.paramCount > 8) continue;
    // A period the table lacks stops the collecting here; it is tried again next time.
    if (pi < 0) return;
    ConditionItem c{};
    c.kind = COND_SCREEN;
    zv::CopyGbkField(c.name, sizeof c.name, f->m_name);
    c.periodIndex = pi;
    c.value1Line = c.value2Line = -1;
    for (int i = 0; i < f->ParamCount(); ++i) c.params[i] = GetFormularParamValue(i, period, f, perPeriod);
    c.barsNeeded = CConditionEngine::CalcBarsNeeded(c, m_doc, 10);
    (f->m_group == g1 ? m_group1 : m_group2).push_back(c);
  }
  m_collected = 1;
}

void CPickEvalReport::Select(const std::string& code, int kind, int barCount, const KlineRecord* bars) {
  if (!m_evaluating) Select(KeyFor(code, kind, barCount, bars));
}

void CPickEvalReport::Select(const PickEvalKey& key) {
  // Re-selecting the shown key does nothing unless its texts are stale.
  if (m_evaluating || (!m_stale && key == m_key)) return;
  m_code = key.code;
  const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.key == key; });
  if (kept == m_kept.end()) {
    // With no kept report, the texts are cleared and marked stale so the next unforced Evaluate
    // runs; m_key keeps the old key.
    SetTexts({}, {});
    m_stale = 1;
    return;
  }
  // The found report moves to the front, so the list stays in most-recent-use order and pop_back
  // drops the least recently used one.
  std::rotate(m_kept.begin(), kept, kept + 1);
  SetTexts(m_kept.front().result1, m_kept.front().result2, m_kept.front().stamp);
  m_key = key;
  m_stale = 0;
}

std::string CPickEvalReport::Results(const std::vector<ConditionItem>& group, const std::string& code, int kind,
                                     int barCount, KlineRecord* bars, TickList* ticks, int& done, int total,
                                     const std::function<void(int, int)>& step) {
  std::string out;
  for (const ConditionItem& c : group) {
    KlineRecord* p = bars;
    const float v = barCount > 0 && bars
                        ? CConditionEngine::CalcCondition(m_doc, code, kind, barCount, c, &p, ticks, true, nullptr)
                        : 0.0f;
    // A condition holds when its value truncates to 1: 1.7 counts, while 0.9 and 2 do not.
    if (static_cast<int>(v) == 1) {
      const std::string name = zv::FieldString(c.name, sizeof c.name);
      const CFormularContent* f = CConditionEngine::FindFormula(c.kind, name, m_doc);
      // The notes are the words shown, or the description when the notes are empty.
      std::string note = f ? (f->m_notes.empty() ? f->m_description : f->m_notes) : std::string();
      if (!out.empty()) out += "\n";
      out += name + "\n  " + note + "\n";
    }
    if (step) step(++done, total);
  }
  // An empty group still yields one fixed line.
  return out.empty() ? zv::Utf8ToGbk("无") + "\n" : out;
}

void CPickEvalReport::Evaluate(const std::string& code, int kind, int barCount, KlineRecord* bars, TickList* ticks,
                               bool force, const std::function<void(int, int)>& step) {
  if (m_evaluating || (!force && !m_stale)) return;
  Evaluate(KeyFor(code, kind, barCount, bars), barCount, bars, ticks, force, step);
}

void CPickEvalReport::Evaluate(const PickEvalKey& key, int barCount, KlineRecord* bars, TickList* ticks, bool force,
                               const std::function<void(int, int)>& step) {
  if (m_evaluating || (!force && !m_stale)) return;
  m_evaluating = true;
  // The guard clears m_evaluating on every exit, including an exception thrown from a condition.
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{m_evaluating};
  m_stale = 0;
  ++m_evaluations;
  m_code = key.code;
  const int total = static_cast<int>(m_group1.size() + m_group2.size());
  int done = 0;
  std::string result1 = Results(m_group1, key.code, key.kind, barCount, bars, ticks, done, total, step);
  std::string result2 = Results(m_group2, key.code, key.kind, barCount, bars, ticks, done, total, step);
  SetTexts(std::move(result1), std::move(result2));
  // An older report of the same key is dropped before the new one goes to the front; past
  // kKeptReports, the oldest goes.
  std::erase_if(m_kept, [&](const Kept& k) { return k.key == key; });
  m_kept.push_front({key, m_result1, m_result2, m_textStamp});
  if (m_kept.size() > kKeptReports) m_kept.pop_back();
  m_key = key;
}

std::string CPickEvalReport::ReportText(int widthPixels) const {
  return zv::Utf8ToGbk("特色选股评测") + "\r\n" + WrapReportText(m_result1 + "\r\n", widthPixels) +
         zv::Utf8ToGbk("选股综合评测") + "\r\n" + WrapReportText(m_result2, widthPixels);
}

std::string WrapReportText(const std::string& text, int widthPixels) {
  // W is characters per line at 6 pixels each, less 3, and at least 1: 300 pixels gives 47.
  const size_t W = static_cast<size_t>(std::max(1, widthPixels / 6 - 3));
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.size() - pos <= W) {
      out.append(text, pos, std::string::npos);
      break;
    }
    const std::string_view piece(text.data() + pos, W);
    const size_t f = piece.find_first_of("\r\n");
    if (f == std::string_view::npos) {
      size_t high = 0;
      while (high < W && (static_cast<unsigned char>(piece[W - 1 - high]) & 0x80)) ++high;
      const size_t take = high % 2 == 1 ? W - 1 : W;
      out.append(piece.substr(0, take));
      out += "\r\n";
      pos += take;
      continue;
    }
    // A break exactly at the width ends the line itself, so no extra break is added.
    if (f + 1 == W) {
      out.append(piece);
      pos += W;
      continue;
    }
    size_t take = f + 1;
    if (pos + take < text.size()) {
      const char a = text[pos + f], b = text[pos + take];
      // A "\r\n" or "\n\r" pair stays together on the line it ends.
      if ((a == '\r' && b == '\n') || (a == '\n' && b == '\r')) ++take;
    }
    out.append(text, pos, take);
    pos += take;
  }
  return out;
}
