// The fixed value ranges, the note text box and the K-line pattern list.
#include <QApplication>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "taview/chartdialogs.h"
#include "taview/klineshowview.h"

// ---------------------------------------------------------------------------------------
// 设置图形的最大值、最小值

CChartRangeDlg::CChartRangeDlg(CPlimoKlineShowView* view) : QDialog(view), m_view(view) {
  zv::InstallHelpKey(this);
  setWindowTitle(QStringLiteral("设置图形的最大值、最小值"));
  // m_windows is the number of chart windows in the view's layout. Only that many rows are
  // enabled, and accept writes back only those rows.
  m_windows = view->m_layout.klineWindowCount;
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("最大值"), this), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("最小值"), this), 0, 2);
  // There are five rows, the main window and four sub-windows, matching the five slots of m_max
  // and m_min.
  static const char* kNames[5] = {"主图：", "副图1：", "副图2：", "副图3：", "副图4："};
  const CVekKlineShowKline& k = *view->Kline();
  // The chart's values are read only when the window count is 1 to 5. With 3 windows, rows 0 to 2
  // show the K-line's current maximum and minimum, and rows 3 and 4 are disabled and show 0.
  const bool load = m_windows >= 1 && m_windows <= 5;
  for (int w = 0; w < 5; ++w) {
    m_max[w] = new QLineEdit(this);
    m_min[w] = new QLineEdit(this);
    // Each validator is parented to its own edit, so it is deleted with that edit.
    for (QLineEdit* e : {m_max[w], m_min[w]}) e->setValidator(new QDoubleValidator(e));
    grid->addWidget(new QLabel(QString::fromUtf8(kNames[w]), this), w + 1, 0);
    grid->addWidget(m_max[w], w + 1, 1);
    grid->addWidget(m_min[w], w + 1, 2);
    const bool shown = w < m_windows;
    m_max[w]->setEnabled(shown);
    m_min[w]->setEnabled(shown);
    const float hi = load && shown ? k.m_maxValue[w] : 0, lo = load && shown ? k.m_minValue[w] : 0;
    m_max[w]->setText(QString::fromStdString(FormatParamValue(hi)));
    m_min[w]->setText(QString::fromStdString(FormatParamValue(lo)));
  }
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  ok->setDefault(true);
  // The OK button goes to the overridden accept, so the typed values reach the K-line before the
  // dialog closes.
  connect(ok, &QPushButton::clicked, this, &CChartRangeDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* box = new QVBoxLayout(this);
  box->addLayout(grid);
  box->addLayout(buttons);
}

// Only rows 0 to m_windows-1 are copied, and only when m_windows is 1 to 5, which keeps the index
// inside the five-slot arrays. toFloat gives 0 for text that is not a number, so a field left
// empty sets that limit to 0.
void CChartRangeDlg::accept() {
  if (m_windows >= 1 && m_windows <= 5) {
    CVekKlineShowKline& k = *m_view->Kline();
    for (int w = 0; w < m_windows; ++w) {
      k.m_maxValue[w] = m_max[w]->text().toFloat();
      k.m_minValue[w] = m_min[w]->text().toFloat();
    }
  }
  // The base accept closes the dialog with an accepted result only after the values are stored.
  QDialog::accept();
}

// ---------------------------------------------------------------------------------------
// The note text box

CInputBoxDlg::CInputBoxDlg(QWidget* parent, QPoint screen) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint) {
  // Qt::Popup makes this a borderless 90 by 20 box at the given screen point that closes when the
  // user clicks outside it.
  m_edit = new QLineEdit(this);
  setFixedSize(90, 20);
  m_edit->setGeometry(0, 0, 90, 20);
  move(screen);
  // At most 180 bytes of GBK through the edit.
  connect(m_edit, &QLineEdit::textEdited, this, [this] { OnChanged(); });
  // Enter accepts the box; the caller then reads the typed text through Text().
  connect(m_edit, &QLineEdit::returnPressed, this, &QDialog::accept);
  // Placed again a moment after it opens (the window manager may have moved it).
  QTimer::singleShot(5, this, [this, screen] {
    move(screen);
    resize(90, 20);
  });
  // The edit takes the focus so typing goes straight into it.
  m_edit->setFocus();
}

// The whole text is converted to GBK and measured in bytes. Past 180 bytes it is cut to
// GbkPrefixLength(gbk, 180) bytes and put back into the edit.
void CInputBoxDlg::OnChanged() {
  std::string gbk = zv::Utf8ToGbk(m_edit->text().toStdString());
  if (gbk.size() > 180) {
    gbk = gbk.substr(0, zv::GbkPrefixLength(gbk, 180));
    // The blocker keeps the edit's signals quiet while the cut text replaces the typed one.
    const QSignalBlocker block(m_edit);
    m_edit->setText(zv::UiText(gbk));
  }
  if (m_held.size() < 31) {
    m_held = gbk;
  } else {
    zv::Prompt().Ask(zv::Utf8ToGbk("超过最大字符容量"), zv::Utf8ToGbk("警告"), zv::PB_OK, zv::PI_ERROR);
  }
}

// This returns the edit's current text as UTF-8, not the GBK bytes kept in m_held.
std::string CInputBoxDlg::Text() const { return m_edit->text().toStdString(); }

// ---------------------------------------------------------------------------------------
// K线组合

CKlinePatternListDlg::CKlinePatternListDlg(CPlimoKlineShowView* view) : QDialog(view, Qt::Tool), m_view(view) {
  setWindowTitle(QStringLiteral("K线组合"));
  m_list = new QListWidget(this);
  // Only one row can be selected, so at most one pattern is marked on the chart at a time.
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(m_list);
  // Rows are added in the order of formula list 2, skipping null entries. Each row shows the name
  // and description joined by a space.
  if (CPlimoDoc* doc = view->GetDocument())
    for (CFormularContent* f : doc->m_formulaLists[2])
      if (f) m_list->addItem(zv::UiText(f->m_name + " " + f->m_description));
  if (m_list->count() > 0) {
    // The first row is selected before the currentRowChanged connection below is made, so this
    // first choice causes no repaint.
    m_list->setCurrentRow(0);
  } else {
    // Said rather than a blank list: rows stand for the library's patterns, so this one can
    // be neither chosen nor drawn.
    auto* none = new QListWidgetItem(QStringLiteral("没有K线组合公式"), m_list);
    none->setFlags(Qt::NoItemFlags);
  }
  // Each change of row repaints the view. The view's DrawPatternMarks then asks this dialog for
  // the newly selected pattern's bars.
  connect(m_list, &QListWidget::currentRowChanged, this, [this] { m_view->Repaint(); });
  // The filter lets the list keep its navigation keys and sends every other key to the chart; see
  // eventFilter.
  m_list->installEventFilter(this);
  resize(180, 220);
  // The dialog is a top-level tool window, so its position is in screen coordinates: the
  // horizontal middle of the view, 60 pixels below its top.
  move(view->mapToGlobal(QPoint(view->width() / 2, 60)));
  // A floating tool window would stay over a board or a news page once its chart is behind them.
  for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QMdiArea*>(w)) {
      connect(area, &QMdiArea::subWindowActivated, this,
              [this](QMdiSubWindow* sub) { OnActiveViewChanged(sub ? sub->widget() : nullptr); });
      break;
    }
}

// When the activated sub-window holds no chart view, the dialog is hidden. It is shown again only
// for this dialog's own view, or a window containing it, with a period other than 0. A different
// chart's window leaves the dialog as it is.
void CKlinePatternListDlg::OnActiveViewChanged(QWidget* active) {
  if (!active) return;  // the frame itself lost the focus: no view changed
  const bool chart = qobject_cast<CPlimoKlineShowView*>(active) || active->findChild<CPlimoKlineShowView*>();
  if (!chart)
    hide();
  else if ((active == m_view || active->isAncestorOf(m_view)) && m_view->m_nPeriod != 0)
    show();
}

// Clearing the view's flag and repainting removes the pattern marks once the list goes away.
CKlinePatternListDlg::~CKlinePatternListDlg() {
  m_view->m_patternListOpen = false;
  m_view->Repaint();
}

// Formulas are matched by pointer, not by name, so an unknown pointer changes nothing. The loop
// does not stop at a match, so if the pointer appears twice the later row is selected.
void CKlinePatternListDlg::SelectPattern(const CFormularContent* formula) {
  CPlimoDoc* doc = m_view->GetDocument();
  if (!doc || !formula) return;
  const auto& list = doc->m_formulaLists[2];
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == formula) m_list->setCurrentRow(static_cast<int>(i));
}

// The current row is used directly as an index into list 2. No selection (-1), or a row past the
// list's end, gives nullptr.
CFormularContent* CKlinePatternListDlg::SelectedPattern() const {
  CPlimoDoc* doc = m_view->GetDocument();
  const int row = m_list->currentRow();
  if (!doc || row < 0 || row >= static_cast<int>(doc->m_formulaLists[2].size())) return nullptr;
  return doc->m_formulaLists[2][static_cast<size_t>(row)];
}

// The selected pattern's formula is run over all n bars. The result is the index of each bar that
// lies in both the visible span and the line's valid span and whose value is at least 0.1.
std::vector<int> CKlinePatternListDlg::MarkedBars() const {
  std::vector<int> marked;
  const int n = m_view->m_nBars;
  CFormularContent* selected = SelectedPattern();
  CPlimoDoc* doc = m_view->GetDocument();
  if (n <= 0 || !selected || !doc) return marked;
  // The formula is looked up again by name in list 2, and nothing is marked if that lookup fails.
  CFormularContent* f = FindFormula(doc, 2, selected->m_name);
  if (!f) return marked;
  FormularCalcInput in;
  in.lastBar = n - 1;
  in.klines = m_view->m_pBars.data();
  in.formula = f;
  in.code = m_view->m_strCode;
  in.ticks = &m_view->m_tickList;
  in.period = m_view->m_nPeriod;
  in.stockKind = m_view->m_nStockKind;
  in.doc = doc;
  CFormularEngine* raw = nullptr;
  // CreateFormularEngine hands back the engine through raw. The unique_ptr owns it from here, so
  // each early return below frees it.
  const int rc = CreateFormularEngine(&raw, &in);
  std::unique_ptr<CFormularEngine> engine(raw);
  if (rc != FORMULAR_OK || !engine) return marked;
  const_cast<CKlinePatternListDlg*>(this)->m_lineCount = engine->GetLineCount();
  if (engine->GetLineCount() != 1) return marked;  // a pattern gives one line
  // The buffer starts at zero, so any bar the engine leaves unwritten counts as unmarked.
  std::vector<float> buffer(static_cast<size_t>(n + 241), 0.0f);
  CFormularLine line;
  line.m_values = buffer.data();
  std::string name;
  int index = 0;
  if (engine->GetLine(index, line, name) == 1 || line.m_first < 0) return marked;
  const CVekKlineShowKline& k = *m_view->Kline();
  // The range checked is the overlap of the visible span, the line's span and the bar count. With
  // visible bars 100 to 199, a line valid over 20 to 150 and n of 200, bars 100 to 150 are
  // checked.
  for (int i = std::max(k.m_firstBar, line.m_first); i <= std::min(k.m_lastBar, std::min(line.m_last, n - 1)); ++i)
    if (buffer[static_cast<size_t>(i)] >= 0.1f) marked.push_back(i);
  return marked;
}

// One marker is drawn under each marked bar in the main window. Nothing is drawn when there are no
// bars, no visible bars or no matches.
void CKlinePatternListDlg::DrawPatternMarks(QPainter& p) const {
  CVekKlineShowKline& k = *m_view->Kline();
  if (m_view->m_nBars <= 0 || k.m_visibleBars <= 0) return;
  const std::vector<int> bars = MarkedBars();
  if (bars.empty()) return;
  // Window 0 is made current and its rectangle is set first. ValueToY below is then called with
  // the main window current.
  k.m_curWindow = 0;
  k.SetSubWindowRect(0);
  QRect window;
  k.GetSubWindowRect(&window, 0);
  const int W = m_view->m_klineLayout.nWidth;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int i : bars) {
    // The marker starts 2 pixels below the bar's low. It is then clamped between the window's top
    // and bottom minus 18, so it stays inside the main window.
    int y = k.ValueToY(m_view->m_pBars[static_cast<size_t>(i)].low) + 2;
    y = std::max(window.top(), std::min(y, window.bottom() - 18));
    // This puts the circle's centre on the middle of the bar's slot. For a width of 800, 100
    // visible bars and a bar 10 slots from the first, (10.5 * 800 / 100) - 7 = 77.
    const int x = static_cast<int>((i - k.m_firstBar + 0.5) * W / k.m_visibleBars - 7);
    // A small upward arrow in a circle, 15 x 15.
    p.setPen(QColor(255, 255, 0));
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QRect(x, y, 14, 14));
    // The three points form an upward triangle inside the circle, with its tip 3 pixels below the
    // circle's top.
    const QPoint tip[3] = {QPoint(x + 7, y + 3), QPoint(x + 3, y + 10), QPoint(x + 11, y + 10)};
    p.setBrush(QColor(255, 255, 0));
    p.drawPolygon(tip, 3);
  }
  p.restore();
}

// Returning false lets the list handle its eight navigation keys itself. Any other key press moves
// the focus to the chart and is handled there, and returning true keeps it from the list.
bool CKlinePatternListDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
      case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down:
        return false;  // the list moves its selection
      default:
        // Everything else belongs to the chart.
        m_view->setFocus();
        // A new event with the same type, key, modifiers and text is sent to the view
        // synchronously.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
        QApplication::sendEvent(m_view, &copy);
        return true;
    }
  }
  // Other events, and events for other watched objects, go through the base class.
  return QDialog::eventFilter(watched, event);
}

// The view draws pattern marks only while its pattern list dialog exists.
void CPlimoKlineShowView::DrawPatternMarks(QPainter& p) {
  if (m_pPatternListDlg) m_pPatternListDlg->DrawPatternMarks(p);
}
