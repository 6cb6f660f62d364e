// The side-panel price-profile painter: the view's formula name and the user's stored one, a formula's
// price-bucket lines drawn on the main window's scale, and flat lines skipped.
#include "../support/tempdir.h"
#include "chart/indicatorpainter.h"
#include "chart_fixture.h"
#include "formula/formularcontent.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registrykey.h"

namespace {

class Painter : public charttest::ChartTest {
 protected:
  zvtest::TempRoot root;  // before the fixture's objects: the table lives in it
  void SetUp() override {
    ChartTest::SetUp();
    view->SetBars(charttest::Ramp(120, 10, 0.05f));
    Add("PVA", "A:DEPLOYSUM(VOL,30);");
    Add("PVFLAT", "Z:DEPLOYSUM(VOL*0,30);");
    chart->m_visibleBars = 120;
    chart->m_firstBar = 0;
    chart->m_lastBar = 119;
    chart->m_cursorBar = 119;
    chart->m_curWindow = 0;
    chart->m_maxValue[0] = 16.5f;
    chart->m_minValue[0] = 9.5f;
    // The cost functions need the stock in the document's table.
    zv::MakeDirs(zv::StorePath("cfg\\"));
    doc.m_stockData.Open("");
    StockRecord* rec = nullptr;
    doc.m_stockData.FindOrAddStock("600000", rec, 1);
  }
  void TearDown() override {
    for (auto* f : added) {
      auto& l = doc.m_formulaLists[0];
      l.erase(std::remove(l.begin(), l.end(), f), l.end());
      delete f;
    }
    doc.m_stockData.Close();
    ChartTest::TearDown();
  }
  void Add(const std::string& name, const std::string& source) {
    auto* f = new CFormularContent;
    f->m_name = name;
    f->m_source = source;
    doc.m_formulaLists[0].push_back(f);
    added.push_back(f);
  }
  // Pixels in the panel that differ from the background.
  int Paint(std::vector<std::string>* texts) {
    QImage img(200, view->m_clientHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    CIndicatorPainter painter(view.get(), &doc, chart.get());
    painter.SetTextLog(texts);
    chart->SetSubWindowRect(0);
    painter.Draw(p, QRect(QPoint(0, 20), QPoint(199, chart->m_rcWindow.bottom())));
    p.end();
    int n = 0;
    for (int y = 20; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != qRgb(0, 0, 0);
    return n;
  }
  std::vector<CFormularContent*> added;
};

TEST_F(Painter, NameLivesInTheRegistryValues) {
  // A name kept where it was before the registry values is still the user's choice.
  const std::string before = zv::StorePath("cfg\\user.ini");
  ASSERT_TRUE(zv::WritePrivateProfileString("indicator", "RightName", "PVFLAT", before));
  EXPECT_EQ(LoadRightIndicatorName(), "PVFLAT");
  ASSERT_TRUE(SaveRightIndicatorName("PVA"));
  EXPECT_EQ(LoadRightIndicatorName(), "PVA");
  // Kept as the registry kept it: a zero-padded string of 512 bytes.
  uint8_t buf[600];
  uint32_t type = 0, size = sizeof buf;
  ASSERT_EQ(CRegistryKey().GetValue("software\\indicator", "RightName", &type, buf, &size), ERROR_SUCCESS_CODE);
  EXPECT_EQ(type, REG_SZ_TYPE);
  EXPECT_EQ(size, 512u);
  EXPECT_STREQ(reinterpret_cast<const char*>(buf), "PVA");
  // An empty name is not written over the stored one.
  SaveRightIndicatorName("");
  EXPECT_EQ(LoadRightIndicatorName(), "PVA");
  // A painter gives a view without a name the stored one; a view's own name stays its own.
  ASSERT_TRUE(view->m_rightIndicatorName.empty());
  CIndicatorPainter p(view.get(), &doc, chart.get());
  EXPECT_EQ(view->m_rightIndicatorName, "PVA");
  view->m_rightIndicatorName = "PVFLAT";
  CIndicatorPainter q(view.get(), &doc, chart.get());
  EXPECT_EQ(view->m_rightIndicatorName, "PVFLAT");
}

TEST_F(Painter, DrawsTheProfileAndSkipsAFlatOne) {
  view->m_rightIndicatorName = "PVA";
  std::vector<std::string> texts;
  EXPECT_GT(Paint(&texts), 50);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "PVA:");
  EXPECT_EQ(texts[1], "A ");
  // Every bucket equal: only the title, no division by a zero width.
  view->m_rightIndicatorName = "PVFLAT";
  texts.clear();
  const int flat = Paint(&texts);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_LT(flat, 200 * 20);  // the title row's text only
  // An unknown formula draws nothing at all.
  view->m_rightIndicatorName = "NOSUCH";
  texts.clear();
  EXPECT_EQ(Paint(&texts), 0);
  EXPECT_TRUE(texts.empty());
}

}  // namespace
