#pragma once
// The progress window shown while the document's featured-formula report evaluates for the
// chart's side panel: a line of text and a bar over the formulas.
#include <QDialog>

class QLabel;
class QProgressBar;

class CPickEvalProgressDlg : public QDialog {
 public:
  explicit CPickEvalProgressDlg(QWidget* parent = nullptr);
  void SetRange(int total);
  void SetPos(int done);

  QLabel* m_text;
  QProgressBar* m_bar;
};
