// F1 in a dialog: the data root's help file to the desktop, or a message when there is none.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <fstream>
#include <string>
#include <vector>

#include "controls/misc/helpfile.h"
#include "datastore/prompt_recorder.h"
#include "platform/gbk.h"
#include "support/tempdir.h"

namespace {

TEST(HelpFile, F1AnywhereInTheDialogOpensTheDataRootsHelpFile) {
  zvtest::TempRoot root;
  zvtest::PromptRecorder prompt;
  std::vector<std::string> opened;
  QDialog dialog;
  auto* edit = new QLineEdit(&dialog);
  (new QVBoxLayout(&dialog))->addWidget(edit);
  // Once the key is installed on the dialog, F1 pressed in a child edit also reaches the help, as
  // the cases below check.
  zv::InstallHelpKey(&dialog);
  zv::ProvideHelpOpener(&dialog, [&](const QString& p) { opened.push_back(p.toStdString()); });
  // This dialog has an opener but no help key, so its F1 case shows that the key, not the opener,
  // decides whether help opens.
  QDialog other;  // no help key
  zv::ProvideHelpOpener(&other, [&](const QString& p) { opened.push_back(p.toStdString()); });

  // Without the file: told, nothing handed to the desktop.
  QTest::keyClick(edit, Qt::Key_F1);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "帮助文件help.chm不存在，无法打开帮助。");

  // Only the file's presence matters here, so one byte of content is enough.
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
    // Clearing before each press makes opens the count for that single key press.
    opened.clear();
    QTest::keyClick(c.target, c.key, c.modifiers);
    ASSERT_EQ(opened.size(), c.opens);
    if (c.opens) {
      EXPECT_EQ(opened[0], root.file("help.chm"));
    }
  }
  EXPECT_EQ(edit->text(), "") << "the key went to the help, not into the edit";
  // Once the file exists no further message is shown, so the count stays at the one from the
  // missing-file press.
  EXPECT_EQ(prompt.asked.size(), 1u);
  opened.clear();
  // With no window there is no opener to find, and the call reports failure.
  EXPECT_FALSE(zv::OpenHelpFile(nullptr));
  EXPECT_TRUE(opened.empty());
}

// The opener is the one nearest up the asking window's parent chain (a window under none is left
// to the desktop, which the test does not start); providing again replaces.
TEST(HelpFile, TheOpenerIsFoundUpTheParentChain) {
  zvtest::TempRoot root;
  zvtest::PromptRecorder prompt;
  std::ofstream(root.file("help.chm")) << "x";
  std::vector<std::string> frameOpened, ownOpened;
  QWidget frame;
  zv::ProvideHelpOpener(&frame, [&](const QString& p) { frameOpened.push_back(p.toStdString()); });
  QDialog child(&frame);
  QDialog grandchild(&child);
  QDialog own(&frame);
  zv::ProvideHelpOpener(&own, [&](const QString& p) { ownOpened.push_back(p.toStdString()); });
  QDialog replaced(&frame);
  // Providing a second opener for the same window replaces the first, so only ownOpened should see
  // the press.
  zv::ProvideHelpOpener(&replaced, [&](const QString& p) { frameOpened.push_back(p.toStdString()); });
  zv::ProvideHelpOpener(&replaced, [&](const QString& p) { ownOpened.push_back(p.toStdString()); });
  struct Case {
    const char* what;
    QWidget* window;
    size_t frameOpens, ownOpens;
  } cases[] = {
      {"a dialog of the frame", &child, 1, 0},
      {"a dialog of a dialog of the frame", &grandchild, 1, 0},
      {"a dialog with its own opener", &own, 0, 1},
      {"a dialog whose opener was replaced", &replaced, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frameOpened.clear();
    ownOpened.clear();
    // The key is installed on each window just before its press, so each case sees only its own
    // window's help key.
    zv::InstallHelpKey(c.window);
    QTest::keyClick(c.window, Qt::Key_F1);
    EXPECT_EQ(frameOpened.size(), c.frameOpens);
    EXPECT_EQ(ownOpened.size(), c.ownOpens);
    for (const std::string& p : frameOpened) EXPECT_EQ(p, root.file("help.chm"));
    for (const std::string& p : ownOpened) EXPECT_EQ(p, root.file("help.chm"));
  }
  // The file exists throughout this test, so no message is ever shown.
  EXPECT_TRUE(prompt.asked.empty());
}

}  // namespace
