// The pages are thin: their controls become the work's options, and what they show comes from
// the stores.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTreeWidget>

#include "controls/misc/helpfile.h"
#include "datamaint/caiwudata.h"
#include "datamaint/cleardata.h"
#include "datamaint/chuquandata.h"
#include "datamaint/chuquaninfodlg.h"
#include "datamaint/exportdata.h"
#include "datamaint/importdata.h"
#include "datamaint/stockinfodlg.h"
#include "datamaint/supervisedata.h"
#include "datastore/block_fixture.h"
#include "platform/gbk.h"
#include "support/fakewizard.h"

#include <QTabWidget>
#include <QTest>
#include <fstream>

namespace {

using zvtest::BlockFixture;

// Uses BlockFixture's doc, root, prompts and AddStock helper, so every page works on stores under
// a temporary root.
class PagesTest : public BlockFixture {};

TEST_F(PagesTest, ExchangeListTogglesAndTheOptionsFollowTheControls) {
  CExportData page(doc.KlineFiles());
  EXPECT_TRUE(page.m_markets->Chosen(0));
  // Each ToggleItem flips one exchange. Item 0 starts chosen and ends chosen after two toggles;
  // item 1 is toggled once.
  page.m_markets->ToggleItem(0);
  EXPECT_FALSE(page.m_markets->Chosen(0));
  EXPECT_EQ(page.m_markets->item(0)->text().toStdString(), "上海交易所");
  page.m_markets->ToggleItem(0);
  EXPECT_TRUE(page.m_markets->Chosen(0));
  page.m_markets->ToggleItem(1);
  // Choosing the period mode enables the date fields and disables the day count.
  page.m_period->setChecked(true);
  EXPECT_TRUE(page.m_from->isEnabled());
  EXPECT_FALSE(page.m_days->isEnabled());
  // File type 1 switches the default file name to the .min one.
  page.m_fileType->setCurrentIndex(1);
  EXPECT_EQ(page.m_fileName->text().toStdString(), "StockData.min");
  // The options come straight from the controls: exchange 0 chosen, exchange 1 cleared, mode 1
  // from the period radio, and no day data because of file type 1.
  ExportOptions o = page.Options();
  EXPECT_TRUE(o.shanghai);
  EXPECT_FALSE(o.shenzhen);
  EXPECT_EQ(o.mode, 1);
  EXPECT_FALSE(o.dayData);

  CImportData imp(doc);
  // Choosing the HUIJIN format fills the source with "/HUIJIN". Choosing file type 1 then disables
  // the format box.
  imp.m_format->setCurrentIndex(IMPORT_HUIJIN);
  EXPECT_EQ(imp.m_source->text().toStdString(), "/HUIJIN");
  imp.m_fileType->setCurrentIndex(1);
  EXPECT_FALSE(imp.m_format->isEnabled());
  EXPECT_EQ(imp.Options().fileType, 1);
}

TEST_F(PagesTest, ExportPageThenImportPageCarryTheBars) {
  AddStock("600000", KIND_SH_A, 100, 50, {10, 11, 12});
  CExportData out(doc.KlineFiles());
  // 6400 days reaches back over all three bars.
  out.m_days->setValue(6400);
  out.m_fileName->setText(QString::fromStdString(root.file("x")));
  out.OnExport();
  // Exporting appends ".day" to a file name given without an extension.
  EXPECT_EQ(out.m_fileName->text().toStdString(), root.file("x.day"));
  KlineRecord* before = nullptr;
  ASSERT_EQ(doc.KlineFiles().UseMarketFile(MARKET_SH, true)->ReadKlines("600000", &before, -1, 0), 3);
  std::vector<KlineRecord> want(before, before + 3);
  FreeKlines(before);

  // Bar 1 is deleted before the import, so the byte comparison below shows the import restored it.
  doc.KlineFiles().UseMarketFile(MARKET_SH, true)->DeleteKlineAt("600000", 1);
  CImportData in(doc);
  in.m_source->setText(QString::fromStdString(root.file("x.day")));
  in.OnImport();
  // The import has finished by the time OnImport returns: the page is no longer running and the
  // button shows the import label again.
  EXPECT_FALSE(in.Running());
  EXPECT_EQ(in.m_button->text().toStdString(), "导入");
  KlineRecord* after = nullptr;
  ASSERT_EQ(doc.KlineFiles().UseMarketFile(MARKET_SH, true)->ReadKlines("600000", &after, -1, 0), 3);
  EXPECT_EQ(std::memcmp(after, want.data(), sizeof(KlineRecord) * 3), 0);
  FreeKlines(after);
}

TEST_F(PagesTest, FinancialPageShowsTheTypedStock) {
  AddStock("600000", KIND_SH_A, 1234.5f, 50);
  doc.m_stockData.AddOrRenameStock("600001", "NOINFO", "", KIND_SH_A);
  CCaiwuData page(doc);
  page.m_code->setText("600000");
  // A known code fills 33 rows, the first being total shares with 1234.5 shown as "1234.50".
  ASSERT_EQ(page.m_list->topLevelItemCount(), 33);
  EXPECT_EQ(page.m_list->topLevelItem(0)->text(0).toStdString(), "总股本(万股)");
  EXPECT_EQ(page.m_list->topLevelItem(0)->text(1).trimmed().toStdString(), "1234.50");
  // A five-digit code matches nothing, so both the rows and the name are cleared.
  page.m_code->setText("60000");
  EXPECT_EQ(page.m_list->topLevelItemCount(), 0);
  EXPECT_TRUE(page.m_name->text().isEmpty());
  // A stock with no financial data shows its name but no rows.
  page.m_code->setText("600001");
  EXPECT_EQ(page.m_list->topLevelItemCount(), 0);
  EXPECT_EQ(page.m_name->text().toStdString(), "NOINFO");
}

// A digit or letter typed into a page's code field goes to the wizard the sheet was given (a
// letter upper-cased, as a pinyin search); its stock fills the field when the table holds it.
// Without a wizard the character is typed.
TEST_F(PagesTest, CodeFieldsTypeThroughTheSheetsWizard) {
  AddStock("600000", KIND_SH_A, 1234.5f, 50);
  std::vector<std::string> asked;
  std::string answer;
  // The wizard records the first character plus L for a letter or D for a digit. It succeeds with
  // the current answer, and cancels when the answer is empty.
  zvtest::FakeKeyboardWizard wizard([&](char first, bool letter, std::string& code, int& kind) {
    asked.push_back(std::string(1, first) + (letter ? "L" : "D"));
    code = answer;
    kind = KIND_SH_A;
    return !answer.empty();
  });
  CSuperviseData sheet(doc, nullptr, &wizard);
  // A found stock fills the field. A stock the table lacks empties it. A cancel keeps "keep".
  const struct {
    Qt::Key key;
    std::string answer;
    const char* text;
  } cases[] = {
      {Qt::Key_6, "600000", "600000"},
      {Qt::Key_A, "600009", ""},  // not in the table
      {Qt::Key_0, "", "keep"},    // cancelled: the field stays
  };
  // The financial page and the ex-rights page each run all three cases, giving six calls in the
  // order recorded.
  for (QLineEdit* field : std::initializer_list<QLineEdit*>{sheet.m_caiwu->m_code, sheet.m_chuquan->m_code}) {
    for (const auto& c : cases) {
      field->setText("keep");
      answer = c.answer;
      QTest::keyClick(field, c.key);
      EXPECT_EQ(field->text().toStdString(), c.text) << c.answer;
    }
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"6D", "AL", "0D", "6D", "AL", "0D"}));
  // A page built without a wizard types the digit itself, and the wizard is not asked again.
  CCaiwuData plain(doc);
  plain.m_code->clear();
  QTest::keyClick(plain.m_code, Qt::Key_6);
  EXPECT_EQ(plain.m_code->text().toStdString(), "6");
  EXPECT_EQ(asked.size(), 6u);
}

TEST_F(PagesTest, ExRightsPageAddsEditsAndDeletesThroughTheDialog) {
  AddStock("600000", KIND_SH_A);
  CChuquanData page(doc);
  // Add stays disabled until the code field names a stock in the table.
  EXPECT_FALSE(page.m_add->isEnabled());
  page.m_code->setText("600000");
  ASSERT_TRUE(page.m_add->isEnabled());
  // runDialog lets the test fill in and accept the record dialog without showing it.
  page.runDialog = [](CChuquanInfoDlg& d) {
    d.m_date->setDate(QDate(2024, 6, 3));
    d.m_bonus->setText("10");
    d.accept();
    return d.result() == QDialog::Accepted;
  };
  page.OnAdd();
  ASSERT_EQ(page.m_list->topLevelItemCount(), 1);
  EXPECT_EQ(page.m_list->topLevelItem(0)->text(0).toStdString(), "2024/06/03");
  EXPECT_EQ(page.m_list->topLevelItem(0)->text(1).toStdString(), " 10.00");
  prompts.asked.clear();
  // A second record on the same date is refused with a prompt.
  page.OnAdd();  // the same day again
  EXPECT_EQ(prompts.asked, std::vector<std::string>{zv::Utf8ToGbk("同一天只能除权一次!")});
  // Edit without a change keeps the record; then delete it after Yes.
  page.m_list->setCurrentItem(page.m_list->topLevelItem(0));
  page.runDialog = [](CChuquanInfoDlg& d) {
    d.accept();
    return d.result() == QDialog::Accepted;
  };
  page.OnEdit();
  ChuquanRecord* items = nullptr;
  ASSERT_EQ(doc.m_stockData.GetChuquanList("600000", KIND_SH_A, items), 1);
  EXPECT_EQ(items[0].bonusShares, 1.0f);
  // Deleting asks first, and the recorder answers Yes, so the list ends empty.
  prompts.answerYes = true;
  page.m_list->setCurrentItem(page.m_list->topLevelItem(0));
  page.OnDelete();
  EXPECT_EQ(doc.m_stockData.GetChuquanList("600000", KIND_SH_A, items), 0);
}

TEST_F(PagesTest, RecordDialogRefusesRightsWithoutPrice) {
  CChuquanInfoDlg d;
  d.m_date->setDate(QDate(2024, 6, 3));
  // A rights count with a zero price is refused, and a prompt shows that both must be zero or both
  // nonzero.
  d.m_rights->setText("2");
  d.accept();
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(zv::GbkToUtf8(prompts.asked.back()), "配股数和配股价\n同时为零或同时不为零!");
  d.m_price->setText("5");
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // Once a price is given, the dialog accepts, and the typed 2 reaches rightsPer10.
  EXPECT_FLOAT_EQ(d.m_values.rightsPer10, 2.0f);
}

TEST_F(PagesTest, F1OpensTheHelpFileWhenThereIsOneExceptOnTheCleanupPage) {
  std::vector<std::string> opened;
  CSuperviseData sheet(doc);
  // The opener is registered on the sheet, so F1 in any page's control opens the file through it.
  zv::ProvideHelpOpener(&sheet, [&](const QString& p) { opened.push_back(p.toStdString()); });
  QTest::keyClick(sheet.m_import->m_source, Qt::Key_F1);
  EXPECT_TRUE(opened.empty());  // no help file in this root
  { std::ofstream(root.file("help.chm")) << "x"; }
  // Once help.chm exists under root, F1 opens that exact path.
  QTest::keyClick(sheet.m_import->m_source, Qt::Key_F1);
  EXPECT_EQ(opened, std::vector<std::string>{root.file("help.chm")});
  sheet.m_tabs->setCurrentWidget(sheet.m_clear);
  // On the cleanup page, F1 opens nothing.
  QTest::keyClick(sheet.m_clear, Qt::Key_F1);
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace

namespace {

TEST_F(PagesTest, StockInfoDialogOpensAtTheCursorFilledForAChange) {
  CStockInfoDlg dlg(&doc.m_stockData);
  dlg.SetStockInfo("600123", zv::Utf8ToGbk("测试"), "CS");
  // Modify mode fills the fields on the first show and disables the code field, so the code cannot
  // change.
  dlg.SetModifyMode(1);
  ASSERT_TRUE(dlg.screen());
  const QRect screen = dlg.screen()->availableGeometry();
  const QPoint at(screen.left() + 10, screen.top() + 10);
  QCursor::setPos(at);
  ASSERT_EQ(QCursor::pos(), at) << "the platform must let the test move the cursor";
  dlg.show();
  EXPECT_EQ(dlg.m_codeEdit->text(), "600123") << "the first show fills the fields";
  EXPECT_FALSE(dlg.m_codeEdit->isEnabled());
  // The frame's top-left lands exactly on the cursor when there is room for it.
  EXPECT_EQ(dlg.frameGeometry().topLeft(), at);
  dlg.hide();
  // At the bottom right corner the whole dialog stays on the screen.
  QCursor::setPos(screen.bottomRight());
  dlg.show();
  EXPECT_EQ(dlg.frameGeometry().right(), screen.right());
  EXPECT_EQ(dlg.frameGeometry().bottom(), screen.bottom());
  EXPECT_GE(dlg.frameGeometry().left(), screen.left());
}

}  // namespace
