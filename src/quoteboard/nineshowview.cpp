#include "quoteboard/nineshowview.h"

#include <QMdiSubWindow>
#include <QVBoxLayout>

#include "quoteboard/rankgridctrl.h"

CNineShowView::CNineShowView(CPlimoDoc* doc, QWidget* parent) : QWidget(parent) {
  m_panes = new CNinePaneWindow(doc, true, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_panes);
  setWindowTitle(QString::fromUtf8("特别报道"));
  SetHooks({});
}

CNineShowView::~CNineShowView() = default;

void CNineShowView::SetHooks(CNinePaneWindow::Hooks hooks) {
  hooks.requestNineShow = nullptr;  // the view ranks locally and asks the server for nothing
  // Esc closes the window the view lives in: a bare close would leave its empty frame behind.
  hooks.close = [this] {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
  };
  m_panes->SetHooks(std::move(hooks));
}

void CNineShowView::OnRerank(bool active) {
  if (active) m_panes->OnNineShowData();
}

std::string CNineShowView::GetCurrentStock() const {
  const int pane = m_panes->SelectedPane();
  const int row = m_panes->Grid(pane)->GetFocusRow();
  if (row <= 0) return {};
  const std::vector<std::string> codes = m_panes->PaneCodes(pane, row);
  return static_cast<int>(codes.size()) == row ? codes.back() : std::string();
}
