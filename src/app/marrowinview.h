#pragma once
// The placeholder view of its own document template: an empty read-only text view that draws
// nothing of its own. A chart view may make it the active view for a moment.
#include <QPlainTextEdit>

struct CViewRegistry;

class CMarrowinView : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Counted in `views` (may be null) while it lives.
  explicit CMarrowinView(CViewRegistry* views, QWidget* parent = nullptr);
  ~CMarrowinView() override;

 private:
  CViewRegistry* m_views;
};
