// zorvan-tool wizard and close-day over a fixture data root.
#include <gtest/gtest.h>

#include "datastore/files/klineaccess.h"
#include "document_fixture.h"
#include "platform/paths.h"
#include "support/runcommand.h"

namespace {

class DocumentTool : public zvtest::DocumentFixture {
 protected:
  // Each call points the tool at the fixture's data root; when rc is given it receives the tool's
  // exit status.
  std::string Run(const std::string& args, int* rc = nullptr) {
    return zvtest::RunToolOutput("--root " + root.path() + " " + args, rc);
  }
};

TEST_F(DocumentTool, WizardListsMatchesInTheWizardsOrder) {
  CPlimoDoc& d = Open();
  AddStock("600000", KIND_SH_A, "浦发银行");
  AddStock("000600", KIND_SZ_A, "建投能源");
  AddStock("601398", KIND_SH_A, "工商银行");
  // Renaming to the initials GSYX lets the lowercase query gsy match it by initials.
  d.m_stockData.RenameStock("601398", zv::Utf8ToGbk("工商银行").c_str(), "GSYX", KIND_SH_A);
  Close();
  int rc = -1;
  // Both codes that begin with 60 come before 000600, which holds 60 only further in.
  EXPECT_EQ(Run("wizard 60", &rc), "60,A股涨幅,1\n600000,浦发银行,0\n601398,工商银行,0\n000600,建投能源,0\n");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Run("wizard gsy"), "GSYX,工商银行,2\n");
  // Indicators of the library are there, by name.
  EXPECT_NE(Run("wizard MACD").find("MACD,MACD指标,3\n"), std::string::npos);
  // A wizard call with no query is a usage error and exits with status 2.
  Run("wizard", &rc);
  EXPECT_EQ(rc, 2);
}

TEST_F(DocumentTool, CloseDayWritesTheDaysBarsWithoutResettingIt) {
  clock.Set(zv::MakeLocalTime(2024, 6, 5, 15, 10));
  Open();
  StockRecord* s = AddStock("600000", KIND_SH_A);
  s->open = s->high = s->low = 10;
  s->price = 10.5f;
  s->volume = 100;
  s->amount = 1050;
  Close();
  EXPECT_EQ(Run("close-day --market-time \"2024-06-05 15:20:00\""),
            "day bars: 1\nfive-minute bars: 0 (0 stocks)\nstocks: 1\nstock identifiers: not written\n");
  // June 5 is a Wednesday, so June 8 is a Saturday and nothing is written.
  EXPECT_EQ(Run("close-day --market-time \"2024-06-08 15:20:00\""), "weekend: nothing written\n");
  int rc = 0;
  Run("close-day --market-time yesterday", &rc);
  EXPECT_EQ(rc, 2);
  // Reopening with the day kept shows the one day bar the tool wrote and the close marked done.
  CPlimoDoc& again = Open(true);
  EXPECT_EQ(GetKlineCount(again.KlineFiles(), "600000", KIND_SH_A, true), 1);
  EXPECT_EQ(again.m_bCloseDone, 1);
}

}  // namespace
