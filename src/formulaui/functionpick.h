#pragma once
// The function help of the formula editor: the formula text edit that shows a function's
// signature and caption while the pointer rests on its name, and the function picker.
#include <QDialog>
#include <memory>
#include <string>

#include "controls/edits/colorrichedit.h"

class CZTitleTip;
class IMarketDoc;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CFormularTipEdit : public CColorRichEdit {
 public:
  // doc: the settings' grid font of the tips; null: the default font.
  explicit CFormularTipEdit(QWidget* parent = nullptr, const IMarketDoc* doc = nullptr);
  ~CFormularTipEdit() override;
  // The tip for the pointer at a viewport point (what a mouse move does).
  void TipAt(QPoint viewportPoint);
  CZTitleTip* Tip() const { return m_tip.get(); }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  std::unique_ptr<CZTitleTip> m_tip;
};

// 函数: every function under 所有函数 (sorted) and under its group; OK returns the entry's name.
class CFunctionPickDlg : public QDialog {
 public:
  explicit CFunctionPickDlg(QWidget* parent = nullptr);
  std::string m_strSelected;  // GBK: the entry's whole name column
  std::string m_strHelp;      // GBK
  QTreeWidget* Tree() const { return m_tree; }
  QPushButton* OkButton() const { return m_ok; }
  QPlainTextEdit* HelpEdit() const { return m_help; }
  void OnSelChanged();
  void OnOK();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QTreeWidget* m_tree;
  QPlainTextEdit* m_help;
  QPushButton* m_ok;
};
