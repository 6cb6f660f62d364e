// The formula dialogs driven offscreen: the modal runs go through a scripted runner and the
// questions through a scripted prompt, so nothing blocks.
#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>

#include "controls/dragdrop/klinedroptarget.h"
#include "controls/edits/numericedit.h"
#include "controls/misc/helpfile.h"
#include "controls/titletip.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "formula/formulaedit.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formula/indicatortemplates.h"
#include "formulaui/availperioddlg.h"
#include "formulaui/formulardlgs.h"
#include "formulaui/formulareditdlg.h"
#include "formulaui/formularmanagerdlg.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulatooldlgs.h"
#include "formulaui/formulaui.h"
#include "formulaui/functionpick.h"
#include "formulaui/paramrichedit.h"
#include "formulaui/templatesavedlg.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

// Formula names, groups and passwords are compared in GBK (the tests read m_group back through
// GbkToUtf8), so UTF-8 literals must go through here before being stored or looked up.
std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }
// Widget text is a QString, so Chinese literals must be decoded as UTF-8 before they are compared
// with tree, label or title text.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Answers questions in order (Yes/OK when the script runs out) and keeps every text asked.
class ScriptedPrompt : public zv::IPrompt {
 public:
  // Consumed from the front, one per question; whatever is left over when the test ends is simply
  // ignored.
  std::deque<int> answers;
  // The latest question is texts.back(); it is recorded even when a scripted answer is returned,
  // so a test can check both what was asked and how it went on.
  std::vector<std::string> texts;  // UTF-8
  // The caption and the last argument are ignored; only the button set decides the fallback
  // answer.
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    texts.push_back(zv::GbkToUtf8(text));
    if (!answers.empty()) {
      const int a = answers.front();
      answers.pop_front();
      return a;
    }
    // With the script exhausted, a PB_YESNO question gets Yes and any other button set gets OK, so
    // code that asks without a scripted answer carries on as if confirmed.
    return buttons == zv::PB_YESNO ? zv::PA_YES : zv::PA_OK;
  }
};

// Each modal run is handed to the next step of the script; no step left: cancelled. The script
// answers through the runner slot of the fixture's formula services while it lives.
struct DialogScript {
  // Each step receives the dialog being run modally and returns the code that exec() would have
  // returned.
  std::deque<std::function<int(QDialog&)>> steps;
  // Counts every modal run, including runs with no step left, so a test can tell that a dialog
  // opened even though it was cancelled.
  int runs = 0;
  // Refers to the fixture's runner; the fixture's runDialog reads it on each run, so assigning
  // here takes effect even for dialogs built before the script.
  FormulaDialogRunner& slot;
  explicit DialogScript(FormulaDialogRunner& runner) : slot(runner) {
    // The lambda captures this, so the script must stay where it was constructed for as long as
    // the slot holds this lambda.
    slot = [this](QDialog& d) {
      ++runs;
      if (steps.empty()) return int(QDialog::Rejected);
      // The step is taken off the queue before it runs, so a step that itself opens another modal
      // dialog (a password prompt before the editor, say) hands that run to the next step rather
      // than to itself.
      auto step = std::move(steps.front());
      steps.pop_front();
      return step(d);
    };
  }
  // Emptying the slot makes runDialog fall back to exec() and drops the lambda that points at this
  // object; scripts made inside a loop therefore rebind cleanly on each pass.
  ~DialogScript() { slot = nullptr; }
};

// A data root whose libraries are the system indicators (written to disk) and one screening
// formula.
class FormulaUiTest : public ::testing::Test {
 protected:
  // Builds the data root: the three libraries loaded, the screening and pattern lists replaced by
  // UP3 alone, then everything written back.
  void SetUp() override {
    // Every question from the code under test goes to the scripted prompt until TearDown removes
    // it.
    zv::SetPrompt(&prompt);
    // The dialogs keep a copy of the services: these reach the test's current runner and chooser.
    ui.runDialog = [this](QDialog& d) { return runner ? runner(d) : d.exec(); };
    ui.chooseFile = [this](QWidget* parent, bool save, const QString& filter, const QString& folder,
                           const QString& name) {
      // With no chooser set the file dialog is answered by an empty path.
      return chooser ? chooser(parent, save, filter, folder, name) : QString();
    };
    // Loads kinds 0, 1 and 2; the result is not checked here, the save at the end is.
    for (int k = 0; k < 3; ++k) SerializeFormularLibrary(&doc, k, true);
    // The shipped indicators stay; the shipped screening and pattern formulas make way for UP3.
    for (int k : {FORMULAR_CONDITION, FORMULAR_KLINEMODE}) {
      // The list's pointers are deleted here before clearing, so nothing is left behind when the
      // list is emptied.
      for (CFormularContent* shipped : doc.m_formulaLists[k]) delete shipped;
      doc.m_formulaLists[k].clear();
      doc.m_formulaGroups[k] = {FormularDefaultGroup()};
    }
    // UP3 becomes the only screening formula, in the default group, so tests can find it under the
    // first group of the screening root.
    auto* f = new CFormularContent;
    f->m_name = "UP3";
    f->m_source = "count(close>ref(close,1),3)=3";
    f->m_group = FormularDefaultGroup();
    doc.m_formulaLists[FORMULAR_CONDITION].push_back(f);
    // The saved state is what SavedNames later reads back; a failed save stops the test before it
    // runs.
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(SerializeFormularLibrary(&doc, k, false));
  }
  void TearDown() override {
    // Clears the document's lists before the prompt is unhooked.
    ClearFormularLists(&doc);
    zv::SetPrompt(nullptr);
  }
  CFormularContent* Find(int kind, const std::string& name) { return FindFormula(&doc, kind, name); }
  // The position of the named formula in the kind's list, or -1 if absent; tests compare positions
  // to check sorting.
  int IndexOf(int kind, const std::string& name) {
    auto& l = doc.m_formulaLists[kind];
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i]->m_name == name) return int(i);
    return -1;
  }
  // The names of a kind's library as it is on disk.
  std::vector<std::string> SavedNames(int kind) {
    CPlimoDoc other;
    SerializeFormularLibrary(&other, kind, true);
    std::vector<std::string> names;
    for (auto* f : other.m_formulaLists[kind]) names.push_back(f->m_name);
    ClearFormularLists(&other);
    return names;
  }
  // First child whose text starts with prefix, or nullptr; a prefix is used because formula rows
  // carry text after the name.
  QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& prefix) {
    for (int i = 0; i < parent->childCount(); ++i)
      if (parent->child(i)->text(0).startsWith(prefix)) return parent->child(i);
    return nullptr;
  }

  // Declared first, so it is constructed before and destroyed after every other member.
  zvtest::TempRoot root;
  ScriptedPrompt prompt;
  CPlimoDoc doc;
  // Empty by default; DialogScript fills and clears runner, tests assign chooser directly.
  FormulaDialogRunner runner;
  FormulaFileChooser chooser;
  FormulaUi ui;
};

// The editor a script step fills in: MYMA with one parameter N (1..100, 5).
int FillMyMa(QDialog& d) {
  // A reference dynamic_cast throws if the run is some other dialog, failing the test rather than
  // filling the wrong window.
  auto& dlg = dynamic_cast<CFormularEditDlg&>(d);
  dlg.NameEdit()->setText("MYMA");
  dlg.ParamEdit(0, PARAM_NAME)->setText("N");
  dlg.ParamEdit(0, PARAM_MIN)->setText("1");
  dlg.ParamEdit(0, PARAM_MAX)->setText("100");
  // A default of 5 lies inside 1..100, so the test below passes; a default outside the range makes
  // the test fail.
  dlg.ParamEdit(0, PARAM_DEFAULT)->setText("5");
  dlg.TextEdit()->setPlainText("MA1:MA(CLOSE,N);");
  // The test must pass before OnOK, otherwise OnOK would ask whether to force-store.
  EXPECT_TRUE(dlg.OnTestFormular());
  EXPECT_EQ(dlg.ResultLabel()->text(), Q("测试通过!"));
  dlg.OnOK();
  // Returning the dialog's own result makes the runner report what exec() would have.
  return dlg.result();
}

TEST_F(FormulaUiTest, ManagerOpensCollapsedAndItsTabsSwitchTheDisplay) {
  // Only MACD is marked common, so the common-formula tab must show exactly one row.
  for (CFormularContent* f : doc.m_formulaLists[FORMULAR_INDICATOR]) f->m_block.commonFlag = 0;
  Find(FORMULAR_INDICATOR, "MACD")->m_block.commonFlag = 1;
  CFormularManagerDlg dlg(&doc, ui);
  CFormularTreeCtrl* tree = dlg.Tree();
  // One root per kind 0..2, in kind order.
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), Q("指标公式"));
  EXPECT_EQ(tree->topLevelItem(2)->text(0), Q("形态组合公式"));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(tree->topLevelItem(i)->isExpanded());
  // With nothing selected both buttons are greyed; they enable once a formula row is current.
  EXPECT_FALSE(dlg.Button(1126)->isEnabled());
  EXPECT_FALSE(dlg.Button(1127)->isEnabled());
  // An empty library still shows the group 其它.
  ASSERT_EQ(tree->topLevelItem(2)->childCount(), 1);
  EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(0), Q("其它"));

  // In this mode formulas hang directly under their kind's root with no group rows, and the
  // condition root, which has no common formula, stays empty.
  dlg.Tabs()->setCurrentIndex(2);  // 常用: MACD alone, straight under its root
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
  EXPECT_TRUE(tree->topLevelItem(0)->child(0)->text(0).startsWith("MACD ("));
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0);
  tree->setCurrentItem(tree->topLevelItem(0)->child(0));
  EXPECT_TRUE(dlg.Button(1126)->isEnabled());
  EXPECT_TRUE(dlg.Button(1127)->isEnabled());
  dlg.Tabs()->setCurrentIndex(0);
  // Switching back to tab 0 rebuilds the grouped rows, so the first child is a group again.
  EXPECT_EQ(CFormularTreeCtrl::ItemData(tree->topLevelItem(0)->child(0)), 0) << "groups again";

  // Enter on a group opens nothing; on a formula the editor.
  DialogScript script(runner);
  tree->setCurrentItem(tree->topLevelItem(0)->child(0));
  // The current row is a group, so OnModifyFormular opens no editor and the run count stays 0.
  dlg.OnModifyFormular();
  EXPECT_EQ(script.runs, 0);
  // SelectFormular finds a formula of another kind (UP3 under the screening root) and makes it
  // current.
  tree->SelectFormular(Find(FORMULAR_CONDITION, "UP3"));
  // No step is queued, so the editor run is counted and then cancelled.
  dlg.OnModifyFormular();
  EXPECT_EQ(script.runs, 1);
}

TEST_F(FormulaUiTest, NewFormulaIsStoredSavedShownAndInTheWizard) {
  CFormularManagerDlg dlg(&doc, ui);
  CFormularTreeCtrl* tree = dlg.Tree();
  tree->setCurrentItem(tree->topLevelItem(0));
  DialogScript script(runner);
  script.steps.push_back(FillMyMa);
  // The command runs the editor through ui.runDialog, which hands it to FillMyMa.
  ASSERT_TRUE(tree->OnCommand(CFormularTreeCtrl::ID_NEW_FORMULA));
  CFormularContent* f = Find(FORMULAR_INDICATOR, "MYMA");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ParamCount(), 1);
  // The parameter typed as N is stored lowercased.
  EXPECT_EQ(f->m_paramNames[0], "n");
  EXPECT_EQ(zv::GbkToUtf8(f->m_group), "其它");
  // Sorted into the list, saved at once, shown under 其它, and known to the wizard.
  EXPECT_LT(IndexOf(FORMULAR_INDICATOR, "MACD"), IndexOf(FORMULAR_INDICATOR, "MYMA"));
  EXPECT_LT(IndexOf(FORMULAR_INDICATOR, "MYMA"), IndexOf(FORMULAR_INDICATOR, "OBV"));
  // Read back from disk: the new formula was saved without any further call.
  const auto saved = SavedNames(FORMULAR_INDICATOR);
  EXPECT_NE(std::find(saved.begin(), saved.end(), "MYMA"), saved.end());
  tree->SelectFormular(f);
  ASSERT_NE(tree->currentItem(), nullptr);
  EXPECT_EQ(tree->currentItem()->parent()->text(0), Q("其它"));
  // Returns true only if MYMA had been registered with the wizard, so this checks the registration
  // and undoes it.
  EXPECT_TRUE(doc.RemoveKeyWizardFormula("MYMA"));
}

// 新增公式 takes the kind of the selected root, group or formula; with nothing selected it has
// no kind to create and stays greyed.
TEST_F(FormulaUiTest, NewFormulaButtonNeedsASelectionToTakeTheKindFrom) {
  CFormularManagerDlg dlg(&doc, ui);
  CFormularTreeCtrl* tree = dlg.Tree();
  // The button the test drives to open the editor.
  QPushButton* add = dlg.Button(1125);
  EXPECT_FALSE(add->isEnabled()) << "nothing selected at opening";
  QTreeWidgetItem* conditions = tree->topLevelItem(1);
  struct Case {
    QTreeWidgetItem* item;
    int editKind;  // -1: greyed
  };
  // One case each for a root, a group, a formula in that group, another root, and no selection at
  // all.
  const Case cases[] = {
      {tree->topLevelItem(0), EDIT_KIND_INDICATOR},
      {conditions->child(0), EDIT_KIND_CONDITION},             // the group 其它
      {conditions->child(0)->child(0), EDIT_KIND_CONDITION},   // UP3
      {tree->topLevelItem(2), EDIT_KIND_KLINEMODE},
      {nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item ? c.item->text(0).toStdString() : "none");
    // A null item clears the current row, which must grey the button.
    tree->setCurrentItem(c.item);
    ASSERT_EQ(add->isEnabled(), c.editKind != -1);
    if (c.editKind == -1) continue;
    // A fresh script each pass; its destructor clears the runner before the next pass rebinds it.
    DialogScript script(runner);
    // -2 matches no edit kind, so a click that never reached the editor fails the comparison.
    int opened = -2;
    script.steps.push_back([&opened](QDialog& d) {
      opened = dynamic_cast<CFormularEditDlg&>(d).m_nEditKind;
      return int(QDialog::Rejected);
    });
    // The click goes through the button's own handler, not a direct call.
    add->click();
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(opened, c.editKind);
  }
}

// After 修改公式 and OK the formula's row stays as it was: same group, text and colour, in every
// display mode.
TEST_F(FormulaUiTest, ModifiedFormulaKeepsItsRow) {
  CFormularContent* kdj = Find(FORMULAR_INDICATOR, "KDJ");
  ASSERT_NE(kdj, nullptr);
  // Marking KDJ common makes it appear on the common tab too, so all three modes have a row to
  // check.
  kdj->m_block.commonFlag = 1;
  CFormularManagerDlg dlg(&doc, ui);
  CFormularTreeCtrl* tree = dlg.Tree();
  struct Look {
    QString parent, text, colour;
    bool bold;
  };
  const auto lookOf = [tree](QTreeWidgetItem* it) {
    tree->clearSelection();  // a selected row draws in the selection's colours
    QFont font;
    QColor colour;
    EXPECT_TRUE(tree->LookOf(it, font, colour));
    return Look{it->parent() ? it->parent()->text(0) : QString(), it->text(0), colour.name(), font.bold()};
  };
  // Modes 0, 1 and 2 are the tab indices; each pass reselects KDJ because switching tabs rebuilds
  // the rows.
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    dlg.Tabs()->setCurrentIndex(mode);
    tree->SelectFormular(kdj);
    QTreeWidgetItem* item = tree->currentItem();
    ASSERT_NE(item, nullptr);
    const Look before = lookOf(item);
    // lookOf cleared the selection, and OnModifyFormular acts on the current row, so it is set
    // again.
    tree->setCurrentItem(item);
    DialogScript script(runner);
    // OK without changing anything; the test checks that storing the formula leaves its row alone.
    script.steps.push_back([](QDialog& d) {
      auto& editor = dynamic_cast<CFormularEditDlg&>(d);
      editor.OnOK();
      return editor.result();
    });
    dlg.OnModifyFormular();
    ASSERT_EQ(script.runs, 1);
    // The same item pointer: the row was updated in place, not rebuilt.
    ASSERT_EQ(tree->currentItem(), item);
    const Look after = lookOf(item);
    EXPECT_EQ(after.parent, before.parent);
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.colour, before.colour);
    EXPECT_EQ(after.colour, QColor(200, 0, 0).name()) << "a common formula draws red";
    EXPECT_EQ(after.bold, before.bold);
  }
}

TEST_F(FormulaUiTest, DeletingAGroupWithASystemFormulaDeletesNothing) {
  // A bare tree with no manager around it, filled with the indicator kind only.
  CFormularTreeCtrl tree(&doc, ui);
  tree.FillTree(FORMULAR_INDICATOR, true, CFormularTreeCtrl::MODE_GROUPED);
  CFormularContent* macd = Find(FORMULAR_INDICATOR, "MACD");
  ASSERT_TRUE(macd->m_block.systemFlag);
  // A user formula in MACD's group, listed before it.
  auto* mine = new CFormularContent;
  mine->m_name = "AAA";
  mine->m_group = macd->m_group;
  // Inserted straight into the list, so the tree does not know it until Reload rebuilds the rows.
  doc.m_formulaLists[0].insert(doc.m_formulaLists[0].begin(), mine);
  tree.Reload(CFormularTreeCtrl::MODE_GROUPED);
  tree.SelectFormular(macd);
  QTreeWidgetItem* group = tree.currentItem()->parent();
  const int before = group->childCount();
  const size_t count = doc.m_formulaLists[0].size();
  tree.setCurrentItem(group);
  // Refused with a message; the group's rows, the list size and AAA are all unchanged.
  EXPECT_FALSE(tree.OnCommand(CFormularTreeCtrl::ID_DELETE_GROUP));
  EXPECT_EQ(prompt.texts.back(), "不能删除系统指标！");
  EXPECT_EQ(group->childCount(), before);
  EXPECT_EQ(doc.m_formulaLists[0].size(), count);
  EXPECT_NE(Find(FORMULAR_INDICATOR, "AAA"), nullptr);
}

TEST_F(FormulaUiTest, GroupCommands) {
  CFormularTreeCtrl tree(&doc, ui);
  tree.FillTree(FORMULAR_CONDITION, true, CFormularTreeCtrl::MODE_GROUPED);
  QTreeWidgetItem* root = tree.topLevelItem(0);
  tree.setCurrentItem(root);
  // The root's menu: 新建公式组 only.
  std::unique_ptr<QMenu> menu(tree.BuildContextMenu());
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->data().toInt(), CFormularTreeCtrl::ID_NEW_GROUP);

  DialogScript script(runner);
  // Builds a step that types a group name and presses OK in the group-name dialog.
  auto name = [](const char* n) {
    return [n](QDialog& d) {
      auto& g = dynamic_cast<CGroupNameDlg&>(d);
      g.Edit()->setText(Q(n));
      g.OnOK();
      return g.result();
    };
  };
  script.steps.push_back(name("趋势"));
  ASSERT_TRUE(tree.OnCommand(CFormularTreeCtrl::ID_NEW_GROUP));
  // Group names are kept in GBK, hence G() for the lookup.
  const FormularGroups& groups = doc.m_formulaGroups[1];
  EXPECT_NE(std::find(groups.begin(), groups.end(), G("趋势")), groups.end());
  // A second group with the same name is refused with a message.
  script.steps.push_back(name("趋势"));
  EXPECT_FALSE(tree.OnCommand(CFormularTreeCtrl::ID_NEW_GROUP));
  EXPECT_EQ(prompt.texts.back(), "此组名已经存在,请重新命名!");

  // Renaming 其它 moves its formula to the new name; renaming to its own name is refused.
  QTreeWidgetItem* other = tree.FindGroupItem(root, FormularDefaultGroup());
  tree.setCurrentItem(other);
  // Renaming a group to its own name is refused; the step is still consumed.
  script.steps.push_back(name("其它"));
  EXPECT_FALSE(tree.OnCommand(CFormularTreeCtrl::ID_RENAME_GROUP));
  script.steps.push_back(name("短线"));
  // The rename also rewrites the group of every formula it held, here UP3.
  ASSERT_TRUE(tree.OnCommand(CFormularTreeCtrl::ID_RENAME_GROUP));
  EXPECT_EQ(zv::GbkToUtf8(Find(FORMULAR_CONDITION, "UP3")->m_group), "短线");

  // Deleting the group deletes its formula and saves the library.
  tree.setCurrentItem(tree.FindGroupItem(root, G("短线")));
  // Deleting the group deletes UP3 with it and saves at once, so the library on disk has no
  // formula left.
  ASSERT_TRUE(tree.OnCommand(CFormularTreeCtrl::ID_DELETE_GROUP));
  EXPECT_EQ(Find(FORMULAR_CONDITION, "UP3"), nullptr);
  EXPECT_TRUE(SavedNames(FORMULAR_CONDITION).empty());
}

TEST_F(FormulaUiTest, ProtectedFormulaOpensOnlyBehindItsPassword) {
  CFormularContent* f = Find(FORMULAR_CONDITION, "UP3");
  // Both the flag and the password are set; the editor must ask before showing the source.
  f->m_block.passwordFlag = 1;
  f->m_password = "s3cret";
  DialogScript script(runner);
  auto type = [](const char* text) {
    return [text](QDialog& d) {
      auto& pw = dynamic_cast<CFormularPasswordDlg&>(d);
      pw.Edit()->setText(text);
      pw.OnOK();
      return pw.result();
    };
  };
  script.steps.push_back(type("wrong"));
  // A wrong password shows an error and returns nullptr without ever opening the editor, so only
  // one run is counted.
  EXPECT_EQ(EditFormular(nullptr, &doc, ui, f, 0, FORMULAR_CONDITION, nullptr, -1), nullptr);
  EXPECT_EQ(prompt.texts.back(), "密码错误，请重新输入");
  EXPECT_EQ(script.runs, 1) << "no editor after a wrong password";

  // The right password opens the editor on the formula's source; rejecting it still yields
  // nullptr, for three runs in all.
  script.steps.push_back(type("s3cret"));
  script.steps.push_back([](QDialog& d) {
    auto& dlg = dynamic_cast<CFormularEditDlg&>(d);
    EXPECT_EQ(dlg.TextEdit()->toPlainText().toStdString(), "count(close>ref(close,1),3)=3");
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(EditFormular(nullptr, &doc, ui, f, 0, FORMULAR_CONDITION, nullptr, -1), nullptr);
  EXPECT_EQ(script.runs, 3);

  // 其它公式 shows another protected formula's text only behind its password.
  int chosen = 0;
  // Stands in for the formula chooser, counting its calls and always picking the protected
  // formula.
  ui.selectDialog = [&](QWidget*, CPlimoDoc*, const FormulaUi&) {
    ++chosen;
    return f;
  };
  CFormularEditDlg editor(&doc, ui);
  editor.m_nEditKind = EDIT_KIND_INDICATOR;
  editor.OnInitDialog();
  // The password dialog is the only run: after a wrong entry the text window is not shown.
  script.steps.push_back(type("nope"));
  editor.OnOtherFormular();
  // Cleared so the rest of the test sees no chooser again.
  ui.selectDialog = nullptr;
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(script.runs, 4) << "the text window never opened";
}

TEST_F(FormulaUiTest, EditorTestFocusTabsAndColouring) {
  CIndicatorEditDlg dlg(&doc, ui);
  // -1: editing a new formula, not an existing one.
  dlg.m_nIndex = -1;
  dlg.OnInitDialog();
  // Shown so that focusWidget reports where the failed test moves the focus.
  dlg.show();
  // Parameters 5-8 only once 1-4 are named.
  dlg.ParamEdit(0, PARAM_NAME)->setText("A");
  // The second tab of parameters stays locked while the first four are not all named.
  dlg.ParamTabs()->setCurrentIndex(1);
  EXPECT_EQ(dlg.ParamTabs()->currentIndex(), 0);

  dlg.ParamEdit(0, PARAM_MIN)->setText("1");
  dlg.ParamEdit(0, PARAM_MAX)->setText("4");
  // A default of 5 outside 1..4 fails the test; the editor then focuses the default field.
  dlg.ParamEdit(0, PARAM_DEFAULT)->setText("5");
  dlg.TextEdit()->setPlainText("ma(close,a)");
  EXPECT_FALSE(dlg.OnTestFormular());
  EXPECT_EQ(dlg.LastTest().errorPos, 2014);
  EXPECT_EQ(dlg.ResultLabel()->text(), Q("缺省值不在合法的范围"));
  EXPECT_EQ(dlg.focusWidget(), dlg.ParamEdit(0, PARAM_DEFAULT));

  dlg.ParamEdit(0, PARAM_DEFAULT)->setText("3");
  // The engine works on GBK text with CRLF line ends: "x:ma(close,a);" is 14 bytes, "\r\n" adds 2
  // and "y:=" 3, giving byte 19; the editor counts "\n" as one character, so the caret lands on
  // 18.
  dlg.TextEdit()->setPlainText(Q("x:ma(close,a);\ny:=长度"));
  EXPECT_FALSE(dlg.OnTestFormular());
  // The engine's byte position lands on the editor's character.
  EXPECT_EQ(dlg.LastTest().errorPos, 19);  // after "\r\n"
  EXPECT_EQ(dlg.TextEdit()->textCursor().position(), 18);

  dlg.TextEdit()->setPlainText("x:ma(close,a);\ny:5");
  // A passing test leaves colour runs for the text.
  EXPECT_TRUE(dlg.OnTestFormular());
  ASSERT_FALSE(dlg.ColourRuns().empty());
  // The number 5 on the last line is blue in the view, also after a line typed above it moved
  // every block down.
  auto colourAt = [&](int column) {
    const QTextBlock last = dlg.TextEdit()->document()->lastBlock();
    for (const auto& r : last.layout()->formats())
      if (r.start <= column && column < r.start + r.length) return r.format.foreground().color();
    return QColor();
  };
  // Column 2 is the 5 after "y:", column 0 the name y.
  EXPECT_EQ(colourAt(2), QColor(0, 0, 255));
  EXPECT_EQ(colourAt(0), QColor(120, 0, 0));
  QTextCursor top(dlg.TextEdit()->document());
  // A new first line pushes every block down; the colours must follow their text, and the new line
  // gets three format ranges of its own.
  top.insertText("z:12;\n");
  EXPECT_EQ(colourAt(2), QColor(0, 0, 255));
  EXPECT_EQ(colourAt(0), QColor(120, 0, 0));
  EXPECT_EQ(dlg.TextEdit()->document()->firstBlock().layout()->formats().size(), 3);

  // A failed test asks before storing; Cancel keeps the dialog open and stores nothing.
  dlg.NameEdit()->setText("BAD");
  dlg.TextEdit()->setPlainText("x:ma(close");
  // The failed test prompts before storing, and Cancel is the answer.
  prompt.answers.push_back(zv::PA_CANCEL);
  dlg.OnOK();
  // The dialog stays open (result 0) and nothing named BAD is stored.
  EXPECT_EQ(dlg.result(), 0);
  EXPECT_EQ(Find(FORMULAR_INDICATOR, "BAD"), nullptr);
  EXPECT_EQ(prompt.texts.back(), "您编辑的公式没有通过\n语法检查，系统将强制存储，\n要继续吗？");
}

TEST_F(FormulaUiTest, InsertFunctionPutsTheSignatureAtTheCaret) {
  CFormularEditDlg dlg(&doc, ui);
  dlg.m_nEditKind = EDIT_KIND_CONDITION;
  dlg.OnInitDialog();
  DialogScript script(runner);
  script.steps.push_back([](QDialog& d) {
    auto& pick = dynamic_cast<CFunctionPickDlg&>(d);
    // Top-level item 1 is a group; OK stays greyed until a function is current, which also fills
    // the help text.
    QTreeWidgetItem* group = pick.Tree()->topLevelItem(1);
    pick.Tree()->setCurrentItem(group);
    EXPECT_FALSE(pick.OkButton()->isEnabled());
    pick.Tree()->setCurrentItem(group->child(0));
    EXPECT_TRUE(pick.OkButton()->isEnabled());
    EXPECT_FALSE(pick.HelpEdit()->toPlainText().isEmpty());
    // Top-level item 0 lists every function; the loop makes the CROSS entry current.
    QTreeWidgetItem* all = pick.Tree()->topLevelItem(0);
    for (int i = 0; i < all->childCount(); ++i)
      if (all->child(i)->text(0).startsWith("CROSS(")) pick.Tree()->setCurrentItem(all->child(i));
    pick.OnOK();
    return pick.result();
  });
  dlg.OnInsertFunction();
  // The editor was empty, so the inserted signature is its whole text.
  EXPECT_EQ(dlg.TextEdit()->toPlainText(), "CROSS(A,B)");
}

TEST_F(FormulaUiTest, TipShowsTheFunctionUnderThePointer) {
  CFormularTipEdit edit;
  edit.resize(300, 100);
  edit.setPlainText("max(close,5)");
  edit.show();
  edit.activateWindow();
  edit.setFocus();
  (void)QTest::qWaitForWindowActive(&edit);
  QPoint at;
  // Character 1 is inside "max"; the small offset puts the pointer within that glyph.
  edit.PosFromChar(&at, 1);
  edit.TipAt(at + QPoint(2, 4));
  // Hovering may only start the tip's timer; OnTimer then fills it without waiting.
  ASSERT_TRUE(edit.Tip()->IsPending() || edit.Tip()->isVisible());
  edit.Tip()->OnTimer();
  ASSERT_EQ(edit.Tip()->Lines().size(), 2);
  // The first of the two lines is the function's signature in capitals.
  EXPECT_EQ(edit.Tip()->Lines()[0], "MAX(X,N)");
}

TEST_F(FormulaUiTest, ParamViewEditsAValueInPlace) {
  CFormularContent* f = Find(FORMULAR_INDICATOR, "MACD");
  ASSERT_EQ(f->ParamCount(), 3);
  CParamRichEdit view;
  view.resize(400, 200);
  view.show();
  view.SetFormular(f, false);
  // Room for eight values, more than MACD's three parameters.
  float values[8];
  view.GetParamValues(values);
  EXPECT_FLOAT_EQ(values[0], GetFormularParamValue(0, 5, f, false));
  QPoint at;
  // The point lies inside the first value's text.
  view.PosFromChar(&at, view.ValueStart(0) + 4);
  // The first hover is expected to create the spin box, the second to show it over the first
  // value.
  view.HoverAt(at + QPoint(1, 4));
  ASSERT_NE(view.Spin(), nullptr);
  view.HoverAt(at + QPoint(1, 4));
  EXPECT_TRUE(view.Spin()->isVisible());
  EXPECT_EQ(view.EditedIndex(), 0);
  const int secondStart = view.ValueStart(1);
  // 999 lies outside the parameter's range: a message is shown and the value kept.
  view.Spin()->Edit()->setText("999");
  view.EndEdit();
  EXPECT_EQ(prompt.texts.back(), "参数数值超过最大值或最小值!");
  view.GetParamValues(values);
  EXPECT_FLOAT_EQ(values[0], GetFormularParamValue(0, 5, f, false));

  view.HoverAt(at + QPoint(1, 4));
  view.Spin()->Edit()->setText("100");
  view.EndEdit();
  view.GetParamValues(values);
  EXPECT_FLOAT_EQ(values[0], 100);
  // The second value moves by the change in length of the first: if the old value printed as two
  // characters, "100" shifts it by one.
  EXPECT_EQ(view.ValueStart(1), secondStart + 3 - int(zv::FormatFloat(GetFormularParamValue(0, 5, f, false)).size()));
  EXPECT_TRUE(view.toPlainText().contains("   100   "));
}

TEST_F(FormulaUiTest, CommonIndicatorsAddRemoveAndSave) {
  auto& list = doc.m_formulaLists[FORMULAR_INDICATOR];
  for (auto* f : list) f->m_block.commonFlag = 0;
  list[1]->m_block.commonFlag = 1;
  // The dialog starts with list[1] as the only common indicator.
  CCommonIndicatorDlg dlg(&doc);
  EXPECT_EQ(dlg.CommonList()->count(), 1);
  // Nothing selected in the full list: a message and no change.
  dlg.OnAdd();
  EXPECT_EQ(prompt.texts.back(), "请选择一个指标");
  // Rows 0..2 of the full list: row 1 is already common and is reported by name, the other two are
  // added, for 3 in all.
  for (int r : {0, 1, 2}) dlg.AllList()->item(r)->setSelected(true);
  dlg.OnAdd();
  EXPECT_EQ(prompt.texts.back(), zv::GbkToUtf8(list[1]->m_name) + "已经是常用指标，请重新选择");
  EXPECT_EQ(dlg.CommonList()->count(), 3);
  EXPECT_EQ(list[0]->m_block.commonFlag, 0) << "nothing changes before OK";
  // The common list keeps library order, so row 1 is list[1]; removing it leaves list[0] and
  // list[2], as the flags after OK show.
  dlg.CommonList()->item(1)->setSelected(true);
  dlg.OnRemove();
  EXPECT_EQ(dlg.CommonList()->count(), 2);
  dlg.OnOK();
  EXPECT_EQ(list[0]->m_block.commonFlag, 1);
  EXPECT_EQ(list[1]->m_block.commonFlag, 0);
  EXPECT_EQ(list[2]->m_block.commonFlag, 1);
}

TEST_F(FormulaUiTest, TemplateDialogSavesRefusesAndExports) {
  // Stores the name list and template 1's formulas before the dialog reads them.
  WriteTemplateNames(G("模板,指标,MA"));
  WriteTemplateFormulars(1, "MA,VOL");
  CTemplateSaveDlg dlg(ui);
  dlg.m_strFormulas = "MA,VOL,KDJ";
  // One existing template, whose name fills the name field.
  ASSERT_EQ(dlg.List()->count(), 1);
  EXPECT_EQ(dlg.NameEdit()->text(), "MA");
  // An existing name is refused with a message and the dialog stays open.
  dlg.OnOK();
  EXPECT_EQ(prompt.texts.back(), "此模板名称已经存在，请修改另外的名称保存。");
  EXPECT_EQ(dlg.result(), 0);
  dlg.NameEdit()->setText("KDJ");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The accepted template is stored as template 2 with the formulas passed in.
  EXPECT_EQ(JoinTemplateList(ReadTemplateFormulars(2)), "MA,VOL,KDJ");

  // Checks the save-mode request and its suggested name, then answers with a path inside the temp
  // root.
  chooser = [&](QWidget*, bool save, const QString&, const QString&, const QString& name) {
    EXPECT_TRUE(save);
    EXPECT_EQ(name, "Template.mt");
    return QString::fromStdString(root.file("out.mt"));
  };
  dlg.OnExport();
  chooser = nullptr;
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("out.mt"), bytes));
  // The exported file always has the fixed template size.
  EXPECT_EQ(bytes.size(), kTemplateFileSize);
}

// F1 in the formula dialogs (in the formula text of the editor too) opens the help file.
TEST_F(FormulaUiTest, F1InTheFormulaDialogsOpensTheHelpFile) {
  // One byte is enough for the help file to exist at the expected path.
  std::ofstream(root.file("help.chm")) << "x";
  std::vector<std::string> opened;
  // Records the path instead of opening anything, so the test can see which file F1 asked for.
  const zv::HelpOpener record = [&](const QString& p) { opened.push_back(p.toStdString()); };
  CFormularManagerDlg manager(&doc, ui);
  CFormularEditDlg editor(&doc, ui);
  CFunctionPickDlg picker;
  CFormularPasswordDlg password;
  CFormularNoteDlg note;
  CCommonIndicatorDlg common(&doc);
  CAvailPeriodDlg periods;
  for (QWidget* dialog : std::initializer_list<QWidget*>{&manager, &editor, &picker, &password, &note, &common, &periods})
    zv::ProvideHelpOpener(dialog, record);
  // For the manager and the editor the key goes to a child widget, so F1 must work from inside the
  // dialog too.
  const std::pair<const char*, QWidget*> targets[] = {
      {"manager", manager.Tree()},  {"editor", editor.TextEdit()}, {"function picker", &picker},
      {"password", &password},      {"note", &note},               {"common indicators", &common},
      {"periods", &periods}};
  for (const auto& [name, target] : targets) {
    SCOPED_TRACE(name);
    opened.clear();
    QTest::keyClick(target, Qt::Key_F1);
    // Exactly one open per key press, always of the root's help file.
    EXPECT_EQ(opened, std::vector<std::string>{root.file("help.chm")});
  }
}

TEST_F(FormulaUiTest, AvailablePeriodsRoundTripAndRefuseNone) {
  CAvailPeriodDlg dlg;
  // Eleven period flags; a stored value of 2 must come back unchanged, so GetPeriods does not
  // reduce flags to 0/1.
  const uint8_t in[11] = {1, 0, 2, 0, 1, 0, 1, 1, 0, 0, 1};
  dlg.SetPeriods(in);
  uint8_t out[11] = {};
  dlg.GetPeriods(out);
  EXPECT_EQ(std::memcmp(in, out, 11), 0);
  const uint8_t none[11] = {};
  dlg.SetPeriods(none);
  dlg.show();
  // With no period checked, accept is refused with a message and the dialog stays open.
  dlg.accept();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(prompt.texts.back(), "数据无效，请重新设置数据！");
  // Checking only box 6 is enough to accept.
  dlg.m_checks[6]->setChecked(true);
  dlg.accept();
  EXPECT_FALSE(dlg.isVisible());
}

// The editor's 可用周期 is that dialog: every period cleared is refused and the editor keeps its
// flags; the day alone is taken. 其它公式 is greyed until a chooser is installed.
TEST_F(FormulaUiTest, EditorPeriodsRefuseNoneAndOtherFormulaNeedsAChooser) {
  DialogScript script(runner);
  CFormularEditDlg editor(&doc, ui);
  editor.m_nEditKind = EDIT_KIND_INDICATOR;
  editor.OnInitDialog();
  // The button is found by its object name; with no chooser installed it is greyed.
  auto* other = editor.findChild<QPushButton*>("1007");
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->isEnabled());
  uint8_t before[11];
  // Copied so the refused run can be checked against the flags as they were.
  std::memcpy(before, editor.State().periodFlags, 11);
  script.steps.push_back([&](QDialog& d) {
    auto& periods = dynamic_cast<CAvailPeriodDlg&>(d);
    EXPECT_EQ(periods.windowTitle(), "可用周期");
    for (QCheckBox* c : periods.m_checks) c->setChecked(false);
    periods.accept();
    EXPECT_EQ(prompt.texts.back(), "数据无效，请重新设置数据！");
    EXPECT_NE(periods.result(), QDialog::Accepted);
    // A refused period dialog returns Rejected, and the editor's flags must stay as they were.
    return int(QDialog::Rejected);
  });
  editor.OnPeriods();
  EXPECT_EQ(std::memcmp(before, editor.State().periodFlags, 11), 0);
  script.steps.push_back([&](QDialog& d) {
    auto& periods = dynamic_cast<CAvailPeriodDlg&>(d);
    for (QCheckBox* c : periods.m_checks) c->setChecked(false);
    // Box 6 alone: the editor takes exactly that flag set.
    periods.m_checks[6]->setChecked(true);
    periods.accept();
    return periods.result();
  });
  editor.OnPeriods();
  const uint8_t day[11] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(day, editor.State().periodFlags, 11), 0);

  // Installed before the second editor is built, since the button's state is decided when the
  // dialog initialises.
  ui.selectDialog = [](QWidget*, CPlimoDoc*, const FormulaUi&) -> CFormularContent* { return nullptr; };
  CFormularEditDlg second(&doc, ui);
  second.OnInitDialog();
  EXPECT_TRUE(second.findChild<QPushButton*>("1007")->isEnabled());
  ui.selectDialog = nullptr;
}

TEST_F(FormulaUiTest, SmallDialogs) {
  CImportFormularDlg imp;
  // Overwrite-all closes the dialog as accepted with result code 2.
  imp.OnOverwriteAll();
  EXPECT_EQ(imp.m_nResult, 2);
  EXPECT_EQ(imp.result(), QDialog::Accepted);

  CTextCopyDlg copy;
  copy.m_strText = "line1\r\nline2";
  copy.m_strCaption = "MACD";
  copy.show();
  EXPECT_EQ(copy.windowTitle(), "MACD");
  QTextCursor c = copy.Edit()->textCursor();
  // Selects characters 0..4, the word "line", and copies just that to the clipboard.
  c.setPosition(0);
  c.setPosition(4, QTextCursor::KeepAnchor);
  copy.Edit()->setTextCursor(c);
  copy.OnCopy();
  EXPECT_EQ(QApplication::clipboard()->text(), "line");

  CFormularPasswordDlg pw;
  // An empty expected password accepts the empty entry.
  pw.m_strExpected = "";
  pw.OnOK();
  EXPECT_EQ(pw.result(), QDialog::Accepted) << "an empty password accepts an empty entry";

  QWidget owner;
  CSpinEditDlg spin(&owner);
  spin.SetValue("5", 1, 6);
  // 5 stepped by 3 would be 8; the result is held at the maximum of 6.
  spin.StepBy(3);
  EXPECT_EQ(spin.GetText(), "6");
}

}  // namespace

namespace {

// A chart as a drop sees it: records what was dropped.
class DropRecorder : public QWidget, public IKlineDropTarget {
 public:
  // Records each drop's code and text and returns 0.
  int OnKlineShowCode(int code, const std::string& text) override {
    drops.emplace_back(code, text);
    return 0;
  }
  std::vector<std::pair<int, std::string>> drops;
};

// Indicators, screening and pattern formulas drag onto a chart, each with its own drop code;
// trade systems do not drag, and a window that is no chart receives nothing.
TEST_F(FormulaUiTest, FormulasDraggedOntoAChartByKind) {
  // Appends a formula to the kind's list in the default group; TearDown clears the lists.
  auto add = [&](int kind, const char* name) {
    auto* f = new CFormularContent;
    f->m_name = name;
    f->m_source = "close>open";
    f->m_group = FormularDefaultGroup();
    doc.m_formulaLists[kind].push_back(f);
    return f;
  };
  add(FORMULAR_KLINEMODE, "RED3");
  add(FORMULAR_SYSTEM, "TRADE1");
  CFormularTreeCtrl tree(&doc, ui);
  // All four kinds, including the trade systems, are put into the one tree.
  for (int kind = 0; kind < 4; ++kind) tree.FillTree(kind, true, CFormularTreeCtrl::MODE_GROUPED);
  DropRecorder chart;
  QWidget plain;
  const struct {
    int kind;
    const char* name;
    bool drags;
    int code;
  } cases[] = {
      {FORMULAR_INDICATOR, "MACD", true, KBWIZARD_DROP_INDICATOR},
      {FORMULAR_CONDITION, "UP3", true, KBWIZARD_DROP_CONDITION},
      {FORMULAR_KLINEMODE, "RED3", true, FORMULA_DROP_PATTERN},
      {FORMULAR_SYSTEM, "TRADE1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFormularContent* f = Find(c.kind, c.name);
    ASSERT_NE(f, nullptr);
    // Matches by prefix across all roots, since formula rows carry text after the name; exactly
    // one row per name.
    const auto items = tree.findItems(QString::fromUtf8(c.name), Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    ASSERT_EQ(CFormularTreeCtrl::ItemFormular(items[0]), f);
    tree.setCurrentItem(items[0]);
    EXPECT_EQ(tree.CanBeginDrag(), c.drags);
    chart.drops.clear();
    // A plain widget is not a drop target and records nothing; only the drop on the chart may
    // appear in drops.
    tree.DropOnView(&plain, tree.currentItem());
    tree.DropOnView(&chart, tree.currentItem());
    if (c.drags) EXPECT_EQ(chart.drops, (std::vector<std::pair<int, std::string>>{{c.code, c.name}}));
    else EXPECT_TRUE(chart.drops.empty());
  }
  // A group is no formula: nothing drags.
  tree.setCurrentItem(tree.topLevelItem(0)->child(0));
  EXPECT_FALSE(tree.CanBeginDrag());
}

}  // namespace
