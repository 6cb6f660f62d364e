// F1 in a dialog: the data root's help file to the desktop, or a message when there is none.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <fstream>

#include "controls/misc/helpfile.h"
#include "datastore/prompt_recorder.h"
#include "platform/gbk.h"
#include "support/tempdir.h"

namespace {

TEST(HelpFile, F1AnywhereInTheDialogOpensTheDataRootsHelpFile) {
  zvtest::TempRoot root;
  zvtest::PromptRecorder prompt;
  std::vector<std::string> opened;
  zv::SetHelpOpener([&](const QString& p) { opened.push_back(p.toStdString()); });
  QDialog dialog;
  auto* edit = new QLineEdit(&dialog);
  (new QVBoxLayout(&dialog))->addWidget(edit);
  zv::InstallHelpKey(&dialog);
  QDialog other;  // no help key

  // Without the file: told, nothing handed to the desktop.
  QTest::keyClick(edit, Qt::Key_F1);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "帮助文件help.chm不存在，无法打开帮助。");

  std::ofstream(root.file("help.chm")) << "x";
  struct Case {
    const char* what;
    QWidget* target;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    size_t opens;
  } cases[] = {
      {"F1 in a child edit", edit, Qt::Key_F1, Qt::NoModifier, 1},
      {"F1 on the dialog", &dialog, Qt::Key_F1, Qt::NoModifier, 1},
      {"Shift+F1", edit, Qt::Key_F1, Qt::ShiftModifier, 0},
      {"F2", edit, Qt::Key_F2, Qt::NoModifier, 0},
      {"F1 in a dialog without the key", &other, Qt::Key_F1, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    opened.clear();
    QTest::keyClick(c.target, c.key, c.modifiers);
    ASSERT_EQ(opened.size(), c.opens);
    if (c.opens) {
      EXPECT_EQ(opened[0], root.file("help.chm"));
    }
  }
  EXPECT_EQ(edit->text(), "") << "the key went to the help, not into the edit";
  EXPECT_EQ(prompt.asked.size(), 1u);
  opened.clear();
  EXPECT_FALSE(zv::OpenHelpFile(nullptr));
  EXPECT_TRUE(opened.empty());
  zv::SetHelpOpener(nullptr);
}

}  // namespace
