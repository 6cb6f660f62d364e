// Dialogs of the formula management for "render dialog", over a document whose libraries are
// the system indicators and two screening formulas.
#include <QVBoxLayout>

#include "datastore/document/plimodoc.h"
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
#include "platform/gbk.h"
#include "render_dialog.h"

namespace {

// Loads the three system libraries, then appends two screening formulas to the condition list
// under one group. The formulas are made with new and handed to the document's lists, which the
// destructor clears.
struct FormulaDoc {
  CPlimoDoc doc;
  FormulaDoc() {
    // Libraries 0 to 2 are serialized first, so the screening formulas pushed below come after the
    // system ones in the condition list.
    for (int k = 0; k < 3; ++k) SerializeFormularLibrary(&doc, k, true);
    const char* const screens[][3] = {{"CROSSMA", "均线金叉", "cross(ma(close,n),ma(close,m))"},
                                      {"UPDAYS", "连续上涨", "count(close>ref(close,1),n)=n"}};
    for (auto& s : screens) {
      auto* f = new CFormularContent;
      f->m_name = s[0];
      f->m_description = zv::Utf8ToGbk(s[1]);
      f->m_source = s[2];
      f->m_group = zv::Utf8ToGbk("趋势");
      // Both formulas declare two parameters, n and m, each ranging from 1 to 100, with defaults 5
      // and 10.
      f->m_block.paramCount = 2;
      f->m_paramNames[0] = "n";
      f->m_paramNames[1] = "m";
      f->m_block.minValue[0] = f->m_block.minValue[1] = 1;
      f->m_block.maxValue[0] = f->m_block.maxValue[1] = 100;
      f->m_block.defaultValue[0] = 5;
      f->m_block.defaultValue[1] = 10;
      doc.m_formulaLists[FORMULAR_CONDITION].push_back(f);
    }
    // Registers the group name that each formula above was given.
    AddFormularGroup(FormularGroupsOf(&doc, FORMULAR_CONDITION), zv::Utf8ToGbk("趋势"));
  }
  ~FormulaDoc() { ClearFormularLists(&doc); }
  // Linear search by name within one kind's list; returns -1 when no formula has that name.
  int IndexOf(int kind, const char* name) {
    auto& l = doc.m_formulaLists[kind];
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i]->m_name == name) return int(i);
    return -1;
  }
};

// Indicators get CIndicatorEditDlg and other kinds the base editor. The index and group are set
// before OnInitDialog so it loads that formula, and OnTestFormular runs last so the render shows
// its result. The name must exist in the list, because the index is used without a check.
std::unique_ptr<QWidget> Editor(zvtool::DialogFixture& fx, int kind, const char* name) {
  auto& d = fx.Make<FormulaDoc>();
  std::unique_ptr<CFormularEditDlg> dlg;
  if (kind == FORMULAR_INDICATOR) dlg = std::make_unique<CIndicatorEditDlg>(&d.doc, FormulaUi{});
  else dlg = std::make_unique<CFormularEditDlg>(&d.doc, FormulaUi{});
  dlg->m_nEditKind = FormularKindToEditKind(kind);
  dlg->m_nIndex = d.IndexOf(kind, name);
  dlg->m_strKindText = d.doc.m_formulaLists[kind][size_t(dlg->m_nIndex)]->m_group;
  dlg->OnInitDialog();
  dlg->OnTestFormular();
  // The unique_ptr<CFormularEditDlg> converts to the unique_ptr<QWidget> the function returns.
  return dlg;
}

ZORVAN_RENDER_DIALOG("formula-manager", "公式管理: the formula tree with its tabs and buttons",
                     [](zvtool::DialogFixture& fx) {
                       auto& d = fx.Make<FormulaDoc>();
                       auto dlg = std::make_unique<CFormularManagerDlg>(&d.doc, FormulaUi{});
                       // Opens the first top-level branch, then selects MACD from list 0. MACD
                       // must be present there, because IndexOf's result is used without a check.
                       dlg->Tree()->topLevelItem(0)->setExpanded(true);
                       dlg->Tree()->SelectFormular(d.doc.m_formulaLists[0][size_t(d.IndexOf(0, "MACD"))]);
                       return std::unique_ptr<QWidget>(std::move(dlg));
                     });
ZORVAN_RENDER_DIALOG("formula-editor", "指标公式编辑器: the indicator MACD, coloured and tested",
                     [](zvtool::DialogFixture& fx) { return Editor(fx, FORMULAR_INDICATOR, "MACD"); });
ZORVAN_RENDER_DIALOG("formula-editor-screening", "条件选股公式编辑器: a screening formula",
                     [](zvtool::DialogFixture& fx) { return Editor(fx, FORMULAR_CONDITION, "CROSSMA"); });
// The periods from five minutes to the year.
const uint8_t kDayPeriods[FORMULAR_PERIOD_COUNT] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0};
// SetPeriods gets the eleven flags above, which are 1 at indices 2 to 9 and 0 at both ends.
ZORVAN_RENDER_DIALOG("formula-periods", "可用周期: the day periods of a formula (the editor's 1132)",
                     [](zvtool::DialogFixture&) {
                       auto dlg = std::make_unique<CAvailPeriodDlg>();
                       dlg->SetPeriods(kDayPeriods);
                       return std::unique_ptr<QWidget>(std::move(dlg));
                     });
ZORVAN_RENDER_DIALOG("formula-group-name", "设置指标分类名称: a group name", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CGroupNameDlg>();
  // The group name is written straight into the dialog's member, in GBK.
  dlg->m_strName = zv::Utf8ToGbk("趋势指标");
  return std::unique_ptr<QWidget>(std::move(dlg));
});
ZORVAN_RENDER_DIALOG("function-pick", "函数: the function picker with MA's help", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CFunctionPickDlg>();
  // Opens the first top-level item and makes current each child whose text begins with "MA(". If
  // several match, the last one stays current.
  QTreeWidgetItem* all = dlg->Tree()->topLevelItem(0);
  all->setExpanded(true);
  for (int i = 0; i < all->childCount(); ++i)
    if (all->child(i)->text(0).startsWith("MA(")) dlg->Tree()->setCurrentItem(all->child(i));
  return std::unique_ptr<QWidget>(std::move(dlg));
});
ZORVAN_RENDER_DIALOG("formula-password", "请输入密码: a protected formula's password", [](zvtool::DialogFixture&) {
  return std::unique_ptr<QWidget>(new CFormularPasswordDlg());
});
ZORVAN_RENDER_DIALOG("formula-note", "公式注释: a formula's note", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CFormularNoteDlg>();
  // The note uses \r\n line breaks.
  dlg->m_strText = zv::Utf8ToGbk("MACD 指数平滑异同移动平均线。\r\n用法: DIF 上穿 DEA 为买入信号。");
  return std::unique_ptr<QWidget>(std::move(dlg));
});
ZORVAN_RENDER_DIALOG("common-indicators", "常用指标: the indicators of the 常用 lists", [](zvtool::DialogFixture& fx) {
  auto& d = fx.Make<FormulaDoc>();
  // The first formula of list 0 is marked with commonFlag = 1 before the dialog is built from the
  // document.
  d.doc.m_formulaLists[0][0]->m_block.commonFlag = 1;
  return std::unique_ptr<QWidget>(new CCommonIndicatorDlg(&d.doc));
});
ZORVAN_RENDER_DIALOG("param-view", "the parameter description view with a formula's values", [](zvtool::DialogFixture& fx) {
  auto& d = fx.Make<FormulaDoc>();
  // A plain widget with a vertical layout hosts the view. The view is parented to w, so Qt deletes
  // it with w.
  auto w = std::make_unique<QWidget>();
  auto* lay = new QVBoxLayout(w.get());
  auto* view = new CParamRichEdit(w.get());
  lay->addWidget(view);
  CFormularContent* f = d.doc.m_formulaLists[FORMULAR_CONDITION][0];
  // The usage text marks its parameters as param#1 and param#2. SetFormular receives the
  // per-period parameter values from FormularParamsPerPeriod.
  f->m_usage = zv::Utf8ToGbk("短期均线 param#1 日上穿长期均线 param#2 日");
  view->SetFormular(f, FormularParamsPerPeriod(&d.doc));
  w->resize(360, 120);
  return w;
});
ZORVAN_RENDER_DIALOG("template-save", "模板另存为: the indicator templates", [](zvtool::DialogFixture&) {
  // Uses the same layout as the status bar's templates: a names list, then formula lists for
  // templates 1 to 3.
  WriteTemplateNames(zv::Utf8ToGbk("模板,指标,均线成交量,MACD组合,KDJ组合"));
  WriteTemplateFormulars(1, "MA,VOL");
  WriteTemplateFormulars(2, "MA,VOL,MACD");
  WriteTemplateFormulars(3, "MA,VOL,KDJ");
  auto dlg = std::make_unique<CTemplateSaveDlg>(FormulaUi{});
  // MA,VOL,RSI matches none of the three lists written above.
  dlg->m_strFormulas = "MA,VOL,RSI";
  return std::unique_ptr<QWidget>(std::move(dlg));
});
ZORVAN_RENDER_DIALOG("import-formula", "导入公式: overwrite a formula of the same name?", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CImportFormularDlg>();
  dlg->m_strPrompt = zv::Utf8ToGbk("MACD公式已存在，是否要覆盖？");
  return std::unique_ptr<QWidget>(std::move(dlg));
});
ZORVAN_RENDER_DIALOG("spin-edit", "the spin edit laid over a parameter value", [](zvtool::DialogFixture&) {
  auto w = std::make_unique<QWidget>();
  auto* spin = new CSpinEditDlg(w.get());
  // The value "12" is given within the range 1 to 100.
  spin->SetValue("12", 1, 100);
  spin->move(10, 10);
  // The spin edit is a child of w, placed at 10,10 and shown explicitly. w is sized 120 × 44 to
  // frame it.
  spin->show();
  w->resize(120, 44);
  return w;
});
ZORVAN_RENDER_DIALOG("text-copy", "another formula's text with 拷贝", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CTextCopyDlg>();
  dlg->m_strCaption = "MACD";
  // The text uses \r\n line ends.
  dlg->m_strText = "DIFF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\nDEA:EMA(DIFF,M);\r\nMACD:2*(DIFF-DEA),COLORSTICK;";
  return std::unique_ptr<QWidget>(std::move(dlg));
});

}  // namespace
