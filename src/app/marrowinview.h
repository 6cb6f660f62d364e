#pragma once
// The placeholder view of its own document template: an empty read-only text view that draws
// nothing of its own. A chart view may make it the active view for a moment.
#include <QPlainTextEdit>

class CMarrowinView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit CMarrowinView(QWidget* parent = nullptr);
};
