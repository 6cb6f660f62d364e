// The options sheet's pages offscreen: the font button, the checks of the parameter page, the
// setup switches and what OK hands to the commit.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListView>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <cstring>
#include <fstream>

#include "controls/misc/helpfile.h"
#include "datastore/document/plimodoc.h"
#include "datastore/prompt_recorder.h"
#include "platform/gbk.h"
#include "settings/optionsface.h"
#include "settings/optionsheet.h"
#include "settings/optionsparam.h"
#include "settings/optionssetup.h"
#include "support/tempdir.h"

namespace {

TEST(OptionsFacePage, FontOnlyForItemsOneAndThirteen) {
  CPlimoDoc doc;
  CSYSFACE page(&doc);
  // Walks every face item: the font button is enabled only for items 1 and 13.
  for (int item = 0; item < FACE_ITEM_COUNT; ++item) {
    page.m_itemList->setCurrentRow(item);
    EXPECT_EQ(page.m_fontButton->isEnabled(), item == 1 || item == 13) << item;
  }
  page.m_itemList->setCurrentRow(13);
  // Replaces the modal font dialog: it picks a family and a 20-pixel size, then reports that the
  // choice was accepted.
  page.runFontDialog = [](QFont& f) {
    f.setFamily("DejaVu Sans");
    f.setPixelSize(20);
    return true;
  };
  // A snapshot taken so that a byte comparison can show fonts[0] is left as it was.
  const LogFontRecord font0 = page.Values().fonts[0];
  page.OnSetFont();
  // Item 13 stores into fonts[1]. A 20-pixel font is recorded as lfHeight -20, the LOGFONT sign
  // for a character height.
  EXPECT_EQ(page.Values().fonts[1].lfHeight, -20);
  EXPECT_STREQ(page.Values().fonts[1].lfFaceName, "DejaVu Sans");
  EXPECT_EQ(std::memcmp(&page.Values().fonts[0], &font0, sizeof font0), 0) << "only the board font";

  page.m_itemList->setCurrentRow(4);
  page.runColorDialog = [](QColor& c) {
    c = QColor(1, 2, 3);
    return true;
  };
  page.OnSetColor();
  // QColor(1,2,3) is packed with red in the lowest byte, giving 0x030201.
  EXPECT_EQ(page.Values().colors[4], 0x030201u);
  // The page edits a copy of the document's configuration; doc.m_sysCfg itself changes only when
  // the sheet commits.
  EXPECT_NE(doc.m_sysCfg.colors.colors[4], 0x030201u) << "the page works on copies";
}

TEST(OptionsParamPage, ChecksStopTheSheetOnTheirPage) {
  zvtest::PromptRecorder prompt;
  CPlimoDoc doc;
  // A value of 60000 days means no limit, and control 1056 shows it as 0.
  doc.m_sysCfg.params.dayKeepDays = 60000;
  doc.m_sysCfg.params.tickKeepDays = 30;
  COPTION sheet(&doc, "x");
  sheet.AddPages();
  auto* day = static_cast<QLineEdit*>(sheet.m_paramPage->Control(1056));
  EXPECT_EQ(day->text(), "0") << "no limit shows as 0";

  // A hidden threshold out of range stops the exchange as well.
  static_cast<QLineEdit*>(sheet.m_paramPage->Control(1016))->setText("150");
  EXPECT_FALSE(sheet.OnOK());
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "请输入一个介于 0 和 100 之间的数字。");
  // A failed check also selects the page that holds the bad field.
  EXPECT_EQ(sheet.m_tabs->currentWidget(), sheet.m_paramPage);
  static_cast<QLineEdit*>(sheet.m_paramPage->Control(1016))->setText("5");

  // Entering 0 in control 1057 is stored as 60000, meaning no limit, while control 1045 feeds
  // intervals.minutes[0].
  static_cast<QLineEdit*>(sheet.m_paramPage->Control(1057))->setText("0");
  static_cast<QLineEdit*>(sheet.m_paramPage->Control(1045))->setText("20");
  ASSERT_TRUE(sheet.OnOK());
  // Commit copies the sheet's values into the configuration only after OnOK has accepted them.
  sheet.Commit(doc.m_sysCfg);
  EXPECT_EQ(doc.m_sysCfg.params.dayKeepDays, 60000);
  EXPECT_EQ(doc.m_sysCfg.params.tickKeepDays, 60000) << "0 entered: no limit";
  EXPECT_EQ(doc.m_sysCfg.intervals.minutes[0], 20);
}

TEST(OptionsParamPage, StatModeShowsItsThresholdOnly) {
  zvtest::PromptRecorder prompt;
  CPlimoDoc doc;
  doc.m_sysCfg.warning.statMode = 0;
  CVekSysSetParameterPage page(&doc);
  // The page is shown so that isVisible reflects the page's own showing and hiding of the
  // threshold controls.
  page.show();
  EXPECT_TRUE(page.Control(1041)->isVisible());
  EXPECT_FALSE(page.Control(1017)->isVisible());
  // Mode index 2 swaps which threshold control is visible. The handler is called directly after
  // the index is set.
  static_cast<QComboBox*>(page.Control(1003))->setCurrentIndex(2);
  page.OnSelchangeStatMode();
  EXPECT_TRUE(page.Control(1017)->isVisible());
  EXPECT_FALSE(page.Control(1041)->isVisible());
  // A bad value before the combo keeps the old mode.
  static_cast<QLineEdit*>(page.Control(1045))->setText("99");
  static_cast<QComboBox*>(page.Control(1003))->setCurrentIndex(1);
  page.OnSelchangeStatMode();
  EXPECT_EQ(prompt.asked.size(), 1u);
  EXPECT_TRUE(page.Control(1017)->isVisible());
  EXPECT_EQ(page.Values().statMode, 2);
}

// 选择 offers the programs named "*.exe" of a folder, not its other files, and the chosen
// program's full path becomes the order-entry program.
TEST(OptionsParamPage, BrowseOffersExeProgramsAndTakesTheChosenPath) {
  CPlimoDoc doc;
  CVekSysSetParameterPage page(&doc);
  zvtest::TempDir dir;
  // A folder holding one .exe file, one text file and one file without an extension.
  for (const char* name : {"order.exe", "readme.txt", "trade"}) std::ofstream(dir.file(name)) << "x";
  QStringList offered;
  page.runOpenFile = [&](QFileDialog& d) {
    // The Qt widget-based dialog is forced so that its list view can be found and read.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setDirectory(QString::fromStdString(dir.path()));
    d.show();
    auto* view = d.findChild<QListView*>("listView");
    if (!view) return QString();
    auto names = [&] {
      QStringList out;
      for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
        const QModelIndex i = view->model()->index(r, 0, view->rootIndex());
        // Only enabled rows count, so names that are listed but disabled are not treated as
        // offered.
        if (view->model()->flags(i) & Qt::ItemIsEnabled) out << i.data().toString();
      }
      return out;
    };
    // The folder is read in the background; the program is there in any case.
    if (!QTest::qWaitFor([&] { return names().contains("order.exe"); }, 30000)) return QString();
    QTest::qWait(200);
    offered = names();
    // Returning the path simulates choosing it. OnBrowse then copies it into control 1042 and into
    // tradeProgram.
    return QString::fromStdString(dir.file("order.exe"));
  };
  page.OnBrowse();
  EXPECT_EQ(offered, QStringList{"order.exe"});
  EXPECT_EQ(static_cast<QLineEdit*>(page.Control(1042))->text().toStdString(), dir.file("order.exe"));
  EXPECT_EQ(page.Values().tradeProgram, dir.file("order.exe"));
}

// F1 on every page of the options sheet opens the data root's help file.
TEST(OptionsSheet, F1OnEveryPageOpensTheHelpFile) {
  zvtest::TempRoot root;
  std::ofstream(root.file("help.chm")) << "x";
  std::vector<std::string> opened;
  CPlimoDoc doc;
  COPTION sheet(&doc, "x");
  // Catches help requests from the sheet and its children, recording the path instead of launching
  // a viewer.
  zv::ProvideHelpOpener(&sheet, [&](const QString& p) { opened.push_back(p.toStdString()); });
  sheet.AddPages();
  ASSERT_EQ(sheet.m_tabs->count(), 3);
  for (int page = 0; page < sheet.m_tabs->count(); ++page) {
    SCOPED_TRACE(page);
    sheet.m_tabs->setCurrentIndex(page);
    opened.clear();
    QList<QLineEdit*> edits = sheet.m_tabs->widget(page)->findChildren<QLineEdit*>();
    // F1 goes to the page's first line edit, or to the page itself when it has none, so the key
    // travels up from a child as it does in use.
    QTest::keyClick(edits.isEmpty() ? sheet.m_tabs->widget(page) : edits.first(), Qt::Key_F1);
    EXPECT_EQ(opened, std::vector<std::string>{root.file("help.chm")});
  }
}

TEST(OptionsSetupPage, SwitchesMapToTheirFields) {
  CPlimoDoc doc;
  doc.m_sysCfg.setupFlags.defaultMainChart = 1;
  doc.m_sysCfg.params.pickChuquan = 1;
  CSYSSETUP page(&doc);
  EXPECT_TRUE(page.m_chartStyle[1]->isChecked());
  // pickChuquan drives check 1049, and defaultMainChart 1 selects the second chart-style radio
  // button.
  EXPECT_TRUE(page.Check(1049)->isChecked());
  page.m_chartStyle[2]->setChecked(true);
  page.m_chartCount[1]->setChecked(true);
  page.Check(1049)->setChecked(false);
  page.Check(1039)->setChecked(true);  // hidden, still exchanged
  // SaveData reads the radios and checks into Values: chart style 2, chart count index 1, check
  // 1049 off as pickExRights 0, and check 1039 as backupAfterClose 1.
  page.SaveData();
  EXPECT_EQ(page.Values().mainChartStyle, 2);
  EXPECT_EQ(page.Values().multiChartCount, 1);
  EXPECT_EQ(page.Values().pickExRights, 0);
  EXPECT_EQ(page.Values().backupAfterClose, 1);
}

}  // namespace
