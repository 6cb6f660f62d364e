/*
 * Opens the session document once, binding the library formulas if none are bound, and can run its
 * start-up steps until StartupStep reports none left.
 */
#include "net/sessionstores.h"

#include "formula/formulalib.h"

bool CSessionStores::Open(bool stagedSteps) {
  if (m_doc.IsDocumentOpen()) return true;
  if (!m_doc.FormulaLibrary()) m_doc.SetFormulaLibrary(&LibraryDocumentFormulas());
  if (!m_doc.OnNewDocument()) return false;
  if (stagedSteps)
    while (m_doc.StartupStep(0)) {
    }
  return true;
}

void CSessionStores::Close() { m_doc.OnCloseDocument(); }
