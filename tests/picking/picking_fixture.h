#pragma once
// A data root with a document, its stock table, the K-line files and formulas of its own, for
// the condition engine, the pick run, the back-test and the alerts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/prompt_recorder.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "picking/conditionengine.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace zvtest {

// Beijing 15:00 of 2020-01-01 plus d days.
inline int32_t PickDay(int d) {
  return static_cast<int32_t>(zv::MakeLocalTime(2020, 1, 1, 15) + int64_t{d} * 86400);
}

inline KlineRecord CloseBar(int32_t time, float close) {
  KlineRecord r{};
  r.time = time;
  r.open = close;
  r.high = close;
  r.low = close;
  r.close = close;
  r.volume = 1000;
  r.amount = 1000 * close;
  return r;
}

class PickingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zv::SetupTimeZone();
    clock.Set(zv::MakeLocalTime(2030, 1, 2, 10));
    zv::SetClock(&clock);
    doc = std::make_unique<CPlimoDoc>();
    doc->CreateFolders();
    doc->m_stockData.Open("");
    ASSERT_TRUE(doc->m_stockData.IsOpen());
    ASSERT_TRUE(doc->KlineFiles().Open());
  }
  void TearDown() override {
    doc->KlineFiles().Close();
    ClearFormularLists(doc.get());
    doc->m_stockData.Close();
    doc.reset();
    zv::SetClock(nullptr);
  }

  StockRecord* AddStock(const std::string& code, int kind, float price = 0, float prevClose = 0) {
    StockRecord* r = nullptr;
    EXPECT_TRUE(doc->m_stockData.FindOrAddStock(code.c_str(), r, kind));
    if (r) {
      r->price = price;
      r->prevClose = prevClose;
    }
    return r;
  }
  // Day bars of the closes, one a day from day 0.
  void WriteCloses(const std::string& code, int kind, const std::vector<float>& closes) {
    std::vector<KlineRecord> bars;
    for (size_t i = 0; i < closes.size(); ++i) bars.push_back(CloseBar(PickDay(static_cast<int>(i)), closes[i]));
    ASSERT_TRUE(WriteKline(doc->KlineFiles(), code, kind, bars.data(), static_cast<int>(bars.size()), true)) << code;
  }
  // A formula of a FormularKind appended to the document's list.
  CFormularContent* AddFormula(int listKind, const std::string& name, const std::string& source,
                               const std::vector<std::pair<std::string, float>>& params = {}) {
    auto* f = new CFormularContent();
    f->m_name = name;
    f->m_source = source;
    f->m_block.paramCount = static_cast<uint8_t>(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      f->m_paramNames[i] = params[i].first;
      f->m_block.defaultValue[i] = params[i].second;
      f->m_block.maxValue[i] = 1000;
      f->m_block.minValue[i] = 0;
    }
    f->ResetPeriodParams();
    doc->m_formulaLists[listKind].push_back(f);
    return f;
  }

  TempRoot root;
  zv::ManualClock clock;
  std::unique_ptr<CPlimoDoc> doc;
};

}  // namespace zvtest
