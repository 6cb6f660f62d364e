// The formula editor's colouring per keystroke over a 5 KB formula, and opening the formula
// manager over 300 formulas. Own executable: the dialogs need a QApplication (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTextCursor>

#include "datastore/document/plimodoc.h"
#include "formula/formulaedit.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formulaui/formulareditdlg.h"
#include "formulaui/formularmanagerdlg.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulaui.h"
#include "formulaui/functionpick.h"
#include "support/tempdir.h"

namespace {

void App() {
  static int argc = 1;
  static char name[] = "zorvan_formulaui_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// 61 statements of 28 tokens each (within the engine's 2,000 tokens and 299 constants).
std::string FiveKilobytes() {
  std::string text;
  char line[128];
  for (int i = 0; text.size() < 5000; ++i) {
    std::snprintf(line, sizeof line,
                  "movingaverage%02d:=ma(close,n)+ema(close,n)-ref(high,n)*(llv(low,n)+hhv(high,n))/n;\n", i);
    text += line;
  }
  return text + "out:movingaverage00+movingaverage01;";
}

// The core alone: compile with token records and the runs.
void BM_ColourRuns5K(benchmark::State& state) {
  FormularEditFields f;
  f.source = FiveKilobytes();
  f.params[0][PARAM_NAME] = "n";
  f.params[0][PARAM_DEFAULT] = "5";
  std::vector<FormularColourRun> runs;
  if (ColourFormular(f, runs) != FormularColourStatus::Coloured) state.SkipWithError("the text does not compile");
  for (auto _ : state) {
    ColourFormular(f, runs);
    benchmark::DoNotOptimize(runs.data());
  }
  state.counters["runs"] = double(runs.size());
}
BENCHMARK(BM_ColourRuns5K)->Unit(benchmark::kMillisecond);

// One typed character in the editor: the change, the compile, the colours laid over the text.
void BM_RecolourKeystroke5K(benchmark::State& state) {
  App();
  zvtest::TempRoot root;
  CPlimoDoc doc;
  CIndicatorEditDlg dlg(&doc, FormulaUi{});
  dlg.OnInitDialog();
  dlg.ParamEdit(0, PARAM_NAME)->setText("n");
  dlg.ParamEdit(0, PARAM_DEFAULT)->setText("5");
  dlg.TextEdit()->setPlainText(QString::fromStdString(FiveKilobytes()));
  dlg.show();
  QApplication::processEvents();
  if (dlg.ColourRuns().empty()) state.SkipWithError("the text is not coloured");
  bool insert = true;
  for (auto _ : state) {
    QTextCursor c(dlg.TextEdit()->document());
    c.setPosition(80);
    if (insert) {
      c.insertText(" ");
    } else {
      c.setPosition(81, QTextCursor::KeepAnchor);
      c.removeSelectedText();
    }
    insert = !insert;
    QApplication::processEvents();
  }
  state.counters["runs"] = double(dlg.ColourRuns().size());
}
BENCHMARK(BM_RecolourKeystroke5K)->Unit(benchmark::kMillisecond);

// 公式管理 over 300 indicators in 10 groups: built, filled, shown and painted once.
void BM_OpenManager300(benchmark::State& state) {
  App();
  zvtest::TempRoot root;
  CPlimoDoc doc;
  for (int i = 0; i < 300; ++i) {
    auto* f = new CFormularContent;
    char name[16];
    std::snprintf(name, sizeof name, "F%03d", i);
    f->m_name = name;
    f->m_description = "description";
    f->m_group = "G" + std::to_string(i % 10);
    doc.m_formulaLists[FORMULAR_INDICATOR].push_back(f);
    AddFormularGroup(FormularGroupsOf(&doc, FORMULAR_INDICATOR), f->m_group);
  }
  for (auto _ : state) {
    CFormularManagerDlg dlg(&doc, FormulaUi{});
    dlg.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(dlg.Tree()->topLevelItemCount());
  }
  ClearFormularLists(&doc);
}
BENCHMARK(BM_OpenManager300)->Unit(benchmark::kMillisecond);

}  // namespace
