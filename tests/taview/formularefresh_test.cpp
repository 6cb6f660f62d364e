// An open chart's lines follow the formula library: whoever changes a formula, the next picture
// of every chart showing it is computed with the changed formula, with no refresh of its own.
#include <QLineEdit>
#include <QPoint>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formula/formulaedit.h"
#include "formula/formulaexchange.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "platform/notice.h"
#include "taview/chartdialogs.h"
#include "view_fixture.h"

namespace {

using taviewtest::ViewTest;

struct OverwriteAll : IImportFormularPrompt {
  int AskOverwrite(const std::string&) override { return OVERWRITE_ALL; }
};

// The value of window w's line named name at the last bar; NaN when the window has no such line.
float LastValue(CPlimoKlineShowView* v, int w, const std::string& name) {
  const CVekKlineShowKline& k = *v->Kline();
  for (int i = 0; i < k.m_lines[w].m_count; ++i)
    if (k.m_lineNames[w][i] == name && k.m_lines[w].m_line[i].m_values)
      return k.m_lines[w].m_line[i].m_values[v->m_barCount - 1];
  return std::numeric_limits<float>::quiet_NaN();
}

class FormulaRefreshTest : public ViewTest {
 protected:
  // Stores KDJ with a new text as the formula editor does.
  void StoreKdj(const std::string& source) {
    auto& list = doc.m_formulaLists[FORMULAR_INDICATOR];
    const auto at =
        std::find_if(list.begin(), list.end(), [](const CFormularContent* f) { return f->m_name == "KDJ"; });
    ASSERT_NE(at, list.end());
    FormularEditState s;
    LoadEditState(**at, EDIT_KIND_INDICATOR, static_cast<int>(at - list.begin()), -1, false, s);
    s.source = source;
    ASSERT_EQ(StoreFormular(list, s, &doc).status, FormularStoreStatus::Stored);
  }
  // Imports a file whose KDJ has the text source, overwriting the library's.
  void ImportKdj(const std::string& source) {
    CFormularContent kdj = *FindFormula(&doc, FORMULAR_INDICATOR, "KDJ");
    kdj.m_source = source;
    const std::string path = root.file("kdj.ts");
    zv::Notices told;
    ASSERT_TRUE(ExportFormularFile({{&kdj}, {}, {}}, path, false, false, "", told, {}));
    OverwriteAll overwrite;
    ASSERT_TRUE(ImportFormularFile(path, true, false, &doc, told, &overwrite));
  }
};

TEST_F(FormulaRefreshTest, OpenChartsFollowEveryChangeOfTheirFormula) {
  CPlimoKlineShowView* a = Open();
  CPlimoKlineShowView* b = Open();
  const struct {
    const char* what;
    std::function<void()> change;
    std::function<float(float k, float d)> j;
  } cases[] = {
      {"stored by the editor",
       [&] {
         StoreKdj("RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\nK:SMA(RSV,M1,1);\nD:SMA(K,M2,1);\nJ:K*0.5;");
       },
       [](float k, float) { return k * 0.5f; }},
      {"imported over the old",
       [&] {
         ImportKdj("RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\nK:SMA(RSV,M1,1);\nD:SMA(K,M2,1);\nJ:D+1;");
       },
       [](float, float d) { return d + 1; }},
  };
  for (CPlimoKlineShowView* v : {a, b}) {
    v->ShowIndicator("KDJ", 1, false);
    v->ComposePicture();
    ASSERT_NEAR(LastValue(v, 1, "j"), 3 * LastValue(v, 1, "k") - 2 * LastValue(v, 1, "d"), 1e-3);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    for (CPlimoKlineShowView* v : {a, b}) {
      v->Repaint();
      v->ComposePicture();
      EXPECT_NEAR(LastValue(v, 1, "j"), c.j(LastValue(v, 1, "k"), LastValue(v, 1, "d")), 1e-3);
    }
  }
}

// 修改指标参数 in one chart: the other chart showing the same indicator follows as it is typed.
TEST_F(FormulaRefreshTest, ParametersTypedInOneChartReachTheOther) {
  CPlimoKlineShowView* a = Open();
  CPlimoKlineShowView* b = Open();
  doc.m_sysCfg.params.autoSaveParams = 1;
  for (CPlimoKlineShowView* v : {a, b}) {
    v->ShowIndicator("MA", 0, false);
    v->ComposePicture();
  }
  const float before = LastValue(b, 0, "ma1");
  ASSERT_FALSE(std::isnan(before));
  auto* dlg = new CIndicatorParamDlg(a, 0, QPoint(10, 10));
  ASSERT_NE(dlg->Formula(), nullptr);
  dlg->Edit(0)->setText("2");
  b->Repaint();
  b->ComposePicture();
  const std::vector<KlineRecord>& bars = b->m_pBars;
  const size_t n = static_cast<size_t>(b->m_barCount);
  EXPECT_NEAR(LastValue(b, 0, "ma1"), (bars[n - 1].close + bars[n - 2].close) / 2, 1e-4);
  EXPECT_NE(LastValue(b, 0, "ma1"), before);
  dlg->OnSetDefaults();
}

}  // namespace
