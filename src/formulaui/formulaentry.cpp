// The entry points other areas call (formulaui.h).
#include <algorithm>

#include "datastore/document/plimodoc.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formulaui/formulardlgs.h"
#include "formulaui/formularmanagerdlg.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulaui.h"
#include "platform/notice.h"

bool OpenFormulaEditor(QWidget* parent, CPlimoDoc* doc, const FormulaUi& ui, int kind, const std::string& name,
                       int period) {
  if (!doc || kind < 0 || kind > 2) return false;
  auto& list = doc->m_formulaLists[kind];
  CFormularContent* f = nullptr;
  int index = -1;
  if (!name.empty()) {
    auto at = std::find_if(list.begin(), list.end(), [&](const CFormularContent* c) { return c->m_name == name; });
    if (at == list.end()) return false;
    f = *at;
    index = int(at - list.begin());
    if (!f->m_fullProtect.empty()) return false;
  }
  CFormularContent* r = EditFormular(parent, doc, ui, f, index, kind, nullptr, period);
  if (!r) return false;
  AddFormularGroup(FormularGroupsOf(doc, kind), r->m_group.empty() ? FormularDefaultGroup() : r->m_group);
  zv::Notices told;
  for (int k = 0; k < 3; ++k) SerializeFormularLibrary(doc, k, false, &told);
  zv::ShowNotices(told);
  ui.RefreshPickDialogs();
  return true;
}

void OpenFormulaManager(QWidget* parent, CPlimoDoc* doc, const FormulaUi& ui) {
  if (!doc) return;
  {
    CFormularManagerDlg dlg(doc, ui, parent);
    ui.Run(dlg);
  }
  ui.RefreshPickDialogs();
}

bool ShowFormulaNote(QWidget* parent, const FormulaUi& ui, CPlimoDoc* doc, int kind, const std::string& name) {
  if (!doc || kind < 0 || kind > 3) return false;
  return ShowFormulaNote(parent, ui, FindFormula(doc, kind, name));
}

bool ShowFormulaNote(QWidget* parent, const FormulaUi& ui, const CFormularContent* f) {
  if (!f) return false;
  CFormularNoteDlg dlg(parent);
  dlg.m_strText = f->m_notes;
  dlg.m_bReadOnly = 1;
  ui.Run(dlg);
  return true;
}
