#pragma once
// A read-only rich text panel whose text only its owner sets: key presses and releases sent to
// it are swallowed, so typing over it neither edits nor moves anything, nor reaches the window
// under it. The mouse still scrolls and selects.
#include <QTextEdit>

class CPlainRichEdit : public QTextEdit {
  Q_OBJECT

 public:
  explicit CPlainRichEdit(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
};
