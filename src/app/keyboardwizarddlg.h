#pragma once
// The type-ahead window opened by a digit or a letter typed in a board, a chart or a list. The
// owner sets the first character, runs it modally and reads the choice.
#include <QDialog>
#include <memory>
#include <string>

#include "app/keywizard.h"

class CDragListCtrl;
class CPlimoDoc;
class QLineEdit;
class QListWidget;

class CKeyboardWizardDlg : public QDialog {
  Q_OBJECT
 public:
  // The document's index is searched; its current stock kind follows a chosen stock.
  CKeyboardWizardDlg(CPlimoDoc& doc, QWidget* owner = nullptr);
  ~CKeyboardWizardDlg() override;

  // Before the run: the typed character (letters upper-cased here).
  void SetFirstChar(char c);
  // Set-up as the window opens; exec() calls it, tests may call it directly.
  void Open();

  bool Chosen() const { return m_choice.chosen; }
  const WizardChoice& Choice() const { return m_choice; }
  const CKeyWizardSearch& Search() const { return *m_search; }
  QLineEdit* Edit() const { return m_edit; }
  QListWidget* List() const;
  CDragListCtrl* DragList() const { return m_list; }
  // The chart view a result may be dragged onto; drops elsewhere are refused.
  void SetDropTarget(QWidget* target);

  // Enter and a double click.
  void TakeSelection();

 public:
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void OnTextChanged(const QString& text);
  // A drag of the selected row starts: its drop code and text go into the list.
  void FillDragData();
  void FillRows();
  void Place();

  CPlimoDoc& m_doc;
  std::unique_ptr<CKeyWizardSearch> m_search;
  char m_firstChar = 0;
  bool m_opened = false;
  WizardChoice m_choice;
  QLineEdit* m_edit;
  CDragListCtrl* m_list;
};
