// The entry points other areas call (formulaui.h).
#include "datastore/document/plimodoc.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formulaui/formulardlgs.h"
#include "formulaui/formularmanagerdlg.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulaui.h"

void OpenFormulaManager(QWidget* parent, CPlimoDoc* doc, const FormulaUi& ui) {
  // Without a document nothing opens and the pick dialogs are not refreshed.
  if (!doc) return;
  {
    CFormularManagerDlg dlg(doc, ui, parent);
    ui.Run(dlg);
  }
  ui.RefreshPickDialogs();
}

bool ShowFormulaNote(QWidget* parent, const FormulaUi& ui, CPlimoDoc* doc, int kind, const std::string& name) {
  // Only kinds 0 to 3 are looked up. A name that is not found gives a null formula, which the
  // other overload turns into false.
  if (!doc || kind < 0 || kind > 3) return false;
  return ShowFormulaNote(parent, ui, FindFormula(doc, kind, name));
}

bool ShowFormulaNote(QWidget* parent, const FormulaUi& ui, const CFormularContent* f) {
  if (!f) return false;
  CFormularNoteDlg dlg(parent);
  dlg.m_strText = f->m_notes;
  // The note is always shown read-only here, and true is returned however the dialog is closed.
  dlg.m_bReadOnly = 1;
  ui.Run(dlg);
  return true;
}
