/*
 * Implements the formula editor: a form for name, password, description, parameters, lines, notes
 * and source, all kept in one FormularEditState and coloured by a QSyntaxHighlighter. The caller
 * sets the edit kind, index, period and kind text, then calls OnInitDialog. It loads the formula,
 * or a blank state, and pushes it into the controls with UpdateControls. Each action first pulls
 * the controls back into the state with ReadControls, works on the state, and may push it out
 * again. Colour runs and test errors arrive as GBK byte positions in the CR LF text and are mapped
 * to the editor's LF character positions.
 */
#include "formulaui/formulareditdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTabBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/edits/numericedit.h"
#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "formula/functionhelp.h"
#include "formulaui/availperioddlg.h"
#include "formulaui/formulardlgs.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulatooldlgs.h"
#include "formulaui/formulaui.h"
#include "formulaui/formulauilocal.h"
#include "formulaui/functionpick.h"
#include "picking/conditionengine.h"
#include "platform/services.h"

using zvfui::Gbk;

// The colours of the last colouring, laid over the text without touching the document (no
// undo step, no change notification). Runs are kept per block, relative to its start, so a
// keystroke re-lays only the blocks whose colours changed.
class CFormulaHighlighter : public QSyntaxHighlighter {
 public:
  explicit CFormulaHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}
  // A coloured span. Equality compares start, length and colour, which lets SetRuns tell whether a
  // block's colours changed.
  struct Run {
    int start, length;
    QColor colour;
    bool operator==(const Run& o) const { return start == o.start && length == o.length && colour == o.colour; }
  };
  // Runs in character positions of the whole text, ascending.
  void SetRuns(const std::vector<Run>& runs) {
    QTextDocument* doc = document();
    // One run list per block, indexed by block number.
    std::vector<std::vector<Run>> blocks(size_t(doc->blockCount()));
    size_t r = 0;
    int index = 0;
    for (QTextBlock b = doc->begin(); b.isValid() && size_t(index) < blocks.size(); b = b.next(), ++index) {
      const int base = b.position();
      const int end = base + b.length();
      while (r < runs.size() && runs[r].start + runs[r].length <= base) ++r;
      for (size_t k = r; k < runs.size() && runs[k].start < end; ++k) {
        const int s = std::max(runs[k].start, base);
        // Each run is clipped to the block and stored relative to the block's start. Example:
        // block at 10 with length 6 (end 16) and a run at 8 of length 5 give the clipped run {0,
        // 3}.
        const int e = std::min(runs[k].start + runs[k].length, end);
        if (e > s) blocks[size_t(index)].push_back({s - base, e - s, runs[k].colour});
      }
    }
    m_blocks = std::move(blocks);
    index = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next(), ++index) {
      // A block keeps the runs it was laid with: only a difference lays it again.
      const auto* laid = static_cast<const LaidRuns*>(b.userData());
      // A block with no laid runs yet, or with runs that differ from the new ones, is laid again.
      // Unchanged blocks keep their formats without work.
      if (!laid || size_t(index) >= m_blocks.size() || laid->runs != m_blocks[size_t(index)]) rehighlightBlock(b);
    }
  }

 protected:
  void highlightBlock(const QString&) override {
    const int n = currentBlock().blockNumber();
    auto* laid = new LaidRuns;
    // A block past the stored lists gets no runs, so it is laid plain.
    if (n >= 0 && size_t(n) < m_blocks.size()) laid->runs = m_blocks[size_t(n)];
    for (const Run& r : laid->runs) setFormat(r.start, r.length, r.colour);
    // The runs are recorded on the block itself, where the next SetRuns compares against them.
    setCurrentBlockUserData(laid);
  }

 private:
  struct LaidRuns : QTextBlockUserData {
    std::vector<Run> runs;
  };
  std::vector<std::vector<Run>> m_blocks;
};

// Maps each byte offset of a GBK string to the index of the character it belongs to. An extra last
// entry holds the character count, so an end offset maps too. Example: "a", a two-byte character,
// then "b" gives [0, 1, 1, 2, 3].
std::vector<int> GbkBytesToChars(const std::string& gbk) {
  std::vector<int> map(gbk.size() + 1, 0);
  int ch = 0;
  size_t i = 0;
  while (i < gbk.size()) {
    const auto c = static_cast<unsigned char>(gbk[i]);
    size_t n = 1;
    // A lead byte from 0x81 to 0xFE starts a two-byte character, or a four-byte one when the next
    // byte is a digit and four bytes remain. A lead byte at the very end counts as a single byte.
    if (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) {
      const auto d = static_cast<unsigned char>(gbk[i + 1]);
      n = (d >= 0x30 && d <= 0x39 && i + 3 < gbk.size()) ? 4 : 2;
    }
    for (size_t k = 0; k < n; ++k) map[i + k] = ch;
    i += n;
    ++ch;
  }
  map[gbk.size()] = ch;
  return map;
}

namespace {

// The inverse of FromUi: CR LF becomes the LF that the editor holds.
QString ToUi(const std::string& gbk) {
  QString s = zv::UiText(gbk);
  s.replace("\r\n", "\n");
  return s;
}

// The editor's text in the form the formulas keep (CR LF line ends).
std::string FromUi(const QString& text) {
  QString s = text;
  s.replace("\n", "\r\n");
  return zv::GbkText(s);
}

const int kPeriodCodes[FORMULAR_PERIOD_COUNT] = {25, 35, 1, 2, 3, 4, 5, 6, 7, 8, 15};

}  // namespace

CFormularEditDlg::CFormularEditDlg(CPlimoDoc* doc, const FormulaUi& ui, QWidget* parent, bool indicatorTemplate)
    : QDialog(parent), m_doc(doc), m_ui(ui), m_indicatorTemplate(indicatorTemplate) {
  zv::InstallHelpKey(this);
  setSizeGripEnabled(true);
  auto* top = new QGridLayout;
  auto label = [this](const char* t) { return new QLabel(QString::fromUtf8(t), this); };
  m_name = new QLineEdit(this);
  m_name->setObjectName("1052");
  m_password = new QCheckBox(QString::fromUtf8("密码保护"), this);
  m_password->setObjectName("1103");
  m_passwordEdit = new QLineEdit(this);
  m_passwordEdit->setObjectName("1109");
  m_passwordEdit->setEchoMode(QLineEdit::Password);
  m_description = new QLineEdit(this);
  m_description->setObjectName("1106");
  m_group = new QLineEdit(this);
  m_group->setObjectName("1041");
  m_group->setReadOnly(true);
  m_common = new QCheckBox(QString::fromUtf8("常用"), this);
  m_common->setObjectName("1086");
  m_main = new QRadioButton(QString::fromUtf8("主图"), this);
  m_main->setObjectName("1020");
  m_sub = new QRadioButton(QString::fromUtf8("副图"), this);
  m_sub->setObjectName("1021");
  top->addWidget(label("公式名称："), 0, 0);
  top->addWidget(m_name, 0, 1);
  top->addWidget(m_password, 0, 2);
  top->addWidget(m_passwordEdit, 0, 3);
  top->addWidget(label("简短描述："), 1, 0);
  top->addWidget(m_description, 1, 1, 1, 3);
  top->addWidget(label("指标种类："), 2, 0);
  top->addWidget(m_group, 2, 1);
  top->addWidget(m_common, 2, 2);
  auto* radios = new QHBoxLayout;
  radios->addWidget(m_main);
  radios->addWidget(m_sub);
  top->addLayout(radios, 2, 3);

  m_tabs = new QTabBar(this);
  m_tabs->setObjectName("1043");
  m_tabs->setExpanding(false);
  auto* params = new QGridLayout;
  params->addWidget(label("参数"), 0, 0);
  params->addWidget(label("最小"), 0, 1);
  params->addWidget(label("最大"), 0, 2);
  params->addWidget(label("缺省"), 0, 3);
  static const char* const kIds[4][4] = {{"1053", "1024", "1027", "1031"},
                                         {"1018", "1026", "1028", "1032"},
                                         {"1019", "1023", "1029", "1033"},
                                         {"1022", "1025", "1030", "1034"}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Only the name column takes free text. The minimum, maximum and default columns use numeric
      // edits.
      QLineEdit* e = c == PARAM_NAME ? new QLineEdit(this) : new CNumericEdit(this);
      e->setObjectName(kIds[r][c]);
      m_rows[r][c] = e;
    }
    // Shown as 参数, 最小, 最大, 缺省.
    params->addWidget(m_rows[r][PARAM_NAME], r + 1, 0);
    params->addWidget(m_rows[r][PARAM_MIN], r + 1, 1);
    params->addWidget(m_rows[r][PARAM_MAX], r + 1, 2);
    params->addWidget(m_rows[r][PARAM_DEFAULT], r + 1, 3);
  }
  params->setColumnStretch(0, 2);

  auto* buttons = new QVBoxLayout;
  auto button = [&](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    // Each button is kept with its id so that Button can find it later.
    m_buttons.push_back({id, b});
    buttons->addWidget(b);
    return b;
  };
  QPushButton* ok = button(1, "确定");
  QPushButton* cancel = button(2, "取消");
  QPushButton* note = button(1131, "公式说明");
  QPushButton* wizard = button(1006, "参数精灵");
  QPushButton* periods = button(1132, "可用周期");
  QPushButton* other = button(1007, "其它公式");
  // The button works only when the caller supplied a select dialog.
  other->setEnabled(static_cast<bool>(m_ui.selectDialog));
  QPushButton* insert = button(1051, "插入函数");
  QPushButton* test = button(1049, "测试公式");
  QPushButton* restore = button(1048, "恢复缺省");
  restore->hide();
  // The note button and the inline note field are shown in turn: the button only for the indicator
  // template, the field only otherwise.
  note->setVisible(m_indicatorTemplate);
  buttons->addStretch();

  m_linesLabel = label("水平线位置（最多7条，用分号隔开）");
  m_lines = new QLineEdit(this);
  m_lines->setObjectName("1016");
  m_noteLabel = label("公式说明：");
  m_note = new QPlainTextEdit(this);
  m_note->setObjectName("1107");
  m_note->setMaximumHeight(48);
  m_term = new QComboBox(this);
  m_term->setObjectName("1065");
  m_term->hide();
  m_result = new QLabel(this);
  m_result->setObjectName("1115");
  m_text = new CFormularTipEdit(this, m_doc);
  m_text->setObjectName("1050");
  m_text->setAcceptRichText(false);
  m_text->setLineWrapMode(QTextEdit::NoWrap);
  m_highlighter = new CFormulaHighlighter(m_text->document());

  auto* left = new QVBoxLayout;
  left->addLayout(top);
  left->addWidget(m_tabs);
  left->addLayout(params);
  auto* linesRow = new QHBoxLayout;
  linesRow->addWidget(m_linesLabel);
  linesRow->addWidget(m_lines, 1);
  left->addLayout(linesRow);
  auto* noteRow = new QHBoxLayout;
  noteRow->addWidget(m_noteLabel);
  noteRow->addWidget(m_note, 1);
  left->addLayout(noteRow);
  left->addWidget(m_result);
  auto* upper = new QHBoxLayout;
  upper->addLayout(left, 1);
  upper->addLayout(buttons);
  auto* all = new QVBoxLayout(this);
  all->addLayout(upper);
  all->addWidget(m_text, 1);

  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(note, &QPushButton::clicked, this, [this] { OnNote(); });
  connect(wizard, &QPushButton::clicked, this, [this] { OnParamWizard(); });
  connect(periods, &QPushButton::clicked, this, [this] { OnPeriods(); });
  connect(other, &QPushButton::clicked, this, [this] { OnOtherFormular(); });
  connect(insert, &QPushButton::clicked, this, [this] { OnInsertFunction(); });
  connect(test, &QPushButton::clicked, this, [this] { OnTestFormular(); });
  connect(restore, &QPushButton::clicked, this, [this] { OnRestoreDefault(); });
  connect(m_password, &QCheckBox::toggled, this, [this] { OnPasswordCheck(); });
  // Each edit recolours the text, but only while m_colouring is set. It is cleared whenever the
  // dialog itself changes the text or lays colours.
  connect(m_text, &QTextEdit::textChanged, this, [this] {
    if (m_colouring) Recolour();
  });
  resize(m_indicatorTemplate ? 720 : 680, 560);
}

CFormularEditDlg::~CFormularEditDlg() = default;

// visibleRow is 0 to 3 on screen. It shows parameter m_tab*4 + visibleRow + 1.
QLineEdit* CFormularEditDlg::ParamEdit(int visibleRow, int column) const { return m_rows[visibleRow][column]; }

// Searches the buttons in creation order. An unknown id gives nullptr.
QPushButton* CFormularEditDlg::Button(int id) const {
  for (auto& b : m_buttons)
    if (b.first == id) return b.second;
  return nullptr;
}

// Needs m_nEditKind, m_nIndex, m_nPeriod and m_strKindText set beforehand. OnRestoreDefault runs
// it again, which is why the one-time setup of tabs and terms sits behind m_inited.
void CFormularEditDlg::OnInitDialog() {
  // Colouring is off while the controls are filled. Recolour runs once at the end, and only then
  // does typing recolour.
  m_colouring = false;
  const bool indicator = m_nEditKind == EDIT_KIND_INDICATOR;
  m_caption = m_nEditKind == EDIT_KIND_CONDITION   ? QString::fromUtf8("条件选股公式编辑器")
              : m_nEditKind == EDIT_KIND_KLINEMODE ? QString::fromUtf8("K线组合公式编辑器")
                                                   : QString::fromUtf8("指标公式编辑器");
  QString caption = m_caption;
  // The period name is added to the caption only when a period was given.
  if (m_nPeriod != -1) caption += QString::fromUtf8("（") + zv::UiText(PeriodToName(m_nPeriod)) + QString::fromUtf8("）");
  setWindowTitle(caption);
  if (!m_inited) {
    m_tabs->addTab(QString::fromUtf8("参数1-4"));
    m_tabs->addTab(QString::fromUtf8("参数5-8"));
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int t) { OnTabChange(t); });
    for (const char* t : {"短期", "中期", "长期"}) m_term->addItem(QString::fromUtf8(t));
    m_inited = true;
  }
  m_main->setVisible(indicator);
  m_sub->setVisible(indicator);
  m_lines->setVisible(indicator);
  m_linesLabel->setVisible(indicator);
  m_note->setVisible(!m_indicatorTemplate);
  m_noteLabel->setVisible(!m_indicatorTemplate);
  m_name->setMaxLength(indicator ? 10 : 32767);
  m_name->setReadOnly(false);

  const int kind = EditKindToFormularKind(m_nEditKind);
  auto& list = m_doc->m_formulaLists[kind];
  m_state = FormularEditState();
  m_state.editKind = m_nEditKind;
  m_state.index = m_nIndex;
  m_state.period = m_nPeriod;
  m_state.paramsPerPeriod = FormularParamsPerPeriod(m_doc);
  m_pFormular = nullptr;
  // An index in range loads that formula. Any other index starts a new formula that is not in the
  // list, drawn in a sub chart.
  if (m_nIndex >= 0 && size_t(m_nIndex) < list.size()) {
    m_pFormular = list[size_t(m_nIndex)];
    LoadEditState(*m_pFormular, m_nEditKind, m_nIndex, m_nPeriod, m_state.paramsPerPeriod, m_state);
    // A system indicator keeps its name.
    if (indicator && m_pFormular->m_block.systemFlag) m_name->setReadOnly(true);
  } else {
    m_state.index = -1;
    m_state.mainChart = false;
  }
  // The kind text passed in replaces any group loaded from the formula.
  m_state.group = m_strKindText;
  if (QPushButton* restore = Button(1048)) restore->setEnabled(m_pFormular != nullptr);
  m_tab = 0;
  {
    // Signals are blocked so that OnTabChange does not read the old controls into the fresh state.
    const QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(0);
  }
  m_test = FormularTestResult();
  m_result->clear();
  UpdateControls();
  m_text->setFocus();
  Recolour();
  m_colouring = true;
}

void CFormularEditDlg::ShowRows() {
  // Tab 0 shows parameters 1-4 (entries 0-3) and tab 1 shows parameters 5-8 (entries 4-7).
  const int base = m_tab * 4;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m_rows[r][c]->setText(zv::UiText(m_state.params[base + r][c]));
}

void CFormularEditDlg::StoreVisibleRows() {
  // The rows go to the entries of the current tab, so this must run before m_tab changes.
  const int base = m_tab * 4;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m_state.params[base + r][c] = zv::GbkText(m_rows[r][c]->text().trimmed());
}

void CFormularEditDlg::ReadControls() {
  StoreVisibleRows();
  m_state.name = zv::GbkText(m_name->text());
  m_state.passwordOn = m_password->isChecked();
  m_state.password = zv::GbkText(m_passwordEdit->text());
  m_state.description = zv::GbkText(m_description->text());
  m_state.common = m_common->isChecked();
  m_state.mainChart = m_main->isChecked();
  m_state.lines = zv::GbkText(m_lines->text());
  // With the indicator template the inline note is hidden, and notes change only through OnNote.
  if (!m_indicatorTemplate) m_state.notes = FromUi(m_note->toPlainText());
  m_state.source = FromUi(m_text->toPlainText());
}

void CFormularEditDlg::UpdateControls() {
  m_name->setText(zv::UiText(m_state.name));
  m_description->setText(zv::UiText(m_state.description));
  m_group->setText(zv::UiText(m_state.group));
  m_common->setChecked(m_state.common);
  {
    // The check box changes without firing OnPasswordCheck. The next lines set the field's text
    // and enabled state directly from the state.
    const QSignalBlocker block(m_password);
    m_password->setChecked(m_state.passwordOn);
  }
  m_passwordEdit->setText(zv::UiText(m_state.password));
  m_passwordEdit->setEnabled(m_state.passwordOn);
  (m_state.mainChart ? m_main : m_sub)->setChecked(true);
  m_lines->setText(zv::UiText(m_state.lines));
  m_note->setPlainText(ToUi(m_state.notes));
  m_term->setCurrentText(zv::UiText(m_state.term));
  ShowRows();
  const bool colouring = m_colouring;
  m_colouring = false;
  // The text is replaced only when it differs, because setPlainText clears the undo history and
  // moves the cursor.
  if (FromUi(m_text->toPlainText()) != m_state.source) m_text->setPlainText(ToUi(m_state.source));
  m_colouring = colouring;
  QPalette pal = m_result->palette();
  // Red when the last test passed, blue otherwise.
  pal.setColor(QPalette::WindowText, m_test.Passed() ? QColor(255, 0, 0) : QColor(0, 0, 255));
  m_result->setPalette(pal);
}

void CFormularEditDlg::OnTabChange(int tab) {
  if (tab == m_tab || tab < 0) return;
  // The check reads the controls as they are, which at this point show tab 0.
  if (tab == 1) {
    for (int r = 0; r < 4; ++r) {
      if (m_rows[r][PARAM_NAME]->text().trimmed().isEmpty()) {
        // Parameters 5-8 only once 1-4 are all named.
        const QSignalBlocker block(m_tabs);
        // The switch is undone with signals blocked, so this handler does not run again.
        m_tabs->setCurrentIndex(0);
        return;
      }
    }
  }
  // The rows of the tab being left are stored before m_tab moves on.
  ReadControls();
  m_tab = tab;
  ShowRows();
}

void CFormularEditDlg::Recolour() {
  ReadControls();
  m_runs.clear();
  // ColourFormular gives runs as byte positions in the GBK, CR LF form of the source.
  const FormularColourStatus st = ColourFormular(m_state, m_runs, m_doc);
  if (st == FormularColourStatus::BadParameter) {
    // In the result line: a box on every keystroke would stop the typing.
    m_result->setText(QString::fromUtf8("请先设置正确参数！"));
    return;
  }
  // Any other status leaves the previous colours in place.
  if (st != FormularColourStatus::Coloured) return;
  const std::vector<int> map = GbkBytesToChars(m_state.source);
  std::vector<CFormulaHighlighter::Run> runs;
  runs.reserve(m_runs.size());
  for (const auto& r : m_runs) {
    const int s = map[size_t(r.start)];
    const int e = map[size_t(r.start + r.length)];
    // The editor holds "\n" where the formula keeps "\r\n": one character less per line end.
    runs.push_back({s, e - s, QColor(int(r.colour & 0xFF), int(r.colour >> 8 & 0xFF), int(r.colour >> 16 & 0xFF))});
  }
  // Positions of the CR LF form back to the editor's LF form.
  const QString shown = m_text->toPlainText();
  // One entry per character of the CR LF form. Both CR and LF of a line end point at the same LF
  // in the editor. Example: shown "a\nb" gives [0, 1, 1, 2, 3], so "b" at 3 in "a\r\nb" becomes 2.
  std::vector<int> crlfToShown;
  crlfToShown.reserve(size_t(map.back()) + 1);
  for (int i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\n') crlfToShown.push_back(i);  // the CR
    crlfToShown.push_back(i);
  }
  crlfToShown.push_back(int(shown.size()));
  for (auto& r : runs) {
    const int last = int(crlfToShown.size()) - 1;
    // Positions are clamped to the table, so a run past the end of the shown text ends at its end.
    const int s = crlfToShown[size_t(std::clamp(r.start, 0, last))];
    const int e = crlfToShown[size_t(std::clamp(r.start + r.length, 0, last))];
    r.start = s;
    r.length = e - s;
  }
  const bool colouring = m_colouring;
  // Laying formats must not trigger another colouring through textChanged.
  m_colouring = false;
  m_highlighter->SetRuns(runs);
  m_colouring = colouring;
}

void CFormularEditDlg::FocusError() {
  if (m_test.IsParamField()) {
    // The field's row and column arrive 1-based. Example: row 6, column 2 gives row 5 on tab 1,
    // edit m_rows[1][1].
    const int row = m_test.ParamRow() - 1;
    const int col = m_test.ParamColumn() - 1;
    if (row < 0 || row >= kEditParamRows || col < 0 || col > 3) return;
    const int tab = row / 4;
    if (tab != m_tab) {
      // Rows 5-8 have no edit on the first tab: show the tab that holds the field.
      m_tab = tab;
      const QSignalBlocker block(m_tabs);
      m_tabs->setCurrentIndex(tab);
      ShowRows();
    }
    m_rows[row % 4][col]->setFocus();
    m_rows[row % 4][col]->selectAll();
    return;
  }
  if (m_test.IsLineField()) {
    m_lines->setFocus();
    // LinePos is used directly as the cursor position in the lines field.
    m_lines->setCursorPosition(m_test.LinePos());
    return;
  }
  m_text->setFocus();
  if (m_test.Passed()) return;
  // The engine's byte position to the editor's character position.
  const std::vector<int> map = GbkBytesToChars(m_state.source);
  // Example: in "a\r\nb" byte 3 maps to character 3. One CR lies before it, so the cursor goes to
  // 2, the "b" of "a\nb".
  const int byte = std::clamp(m_test.errorPos, 0, int(m_state.source.size()));
  int ch = map[size_t(byte)];
  const QString crlf = zv::UiText(m_state.source);
  const int crs = int(crlf.left(ch).count('\r'));
  ch -= crs;
  QTextCursor c = m_text->textCursor();
  c.setPosition(std::min(ch, int(m_text->toPlainText().size())));
  m_text->setTextCursor(c);
  m_text->ensureCursorVisible();
}

bool CFormularEditDlg::OnTestFormular() {
  ReadControls();
  // Controls are read first, so the test sees what is on screen, including unsaved parameter rows.
  m_test = TestFormular(m_state, m_doc);
  m_result->setText(zv::UiText(m_test.ResultText()));
  // Focus moves before UpdateControls. That only replaces text that differs, so the cursor placed
  // here stays.
  FocusError();
  UpdateControls();
  return m_test.Passed();
}

void CFormularEditDlg::OnOK() {
  ReadControls();
  // A fully protected formula is never stored from here, and the dialog stays open without a
  // message.
  if (m_state.fullProtected) return;
  if (!IsValidFormularName(m_state.name)) {
    zvfui::Tell(Gbk("指标名为空或非法，\n请重新输入"), zv::PI_WARNING);
    m_name->setFocus();
    return;
  }
  if (!OnTestFormular()) {
    // A formula that fails the test is stored only if the user confirms.
    if (zvfui::Tell(Gbk("您编辑的公式没有通过\n语法检查，系统将强制存储，\n要继续吗？"), zv::PI_QUESTION,
                    zv::PB_OKCANCEL) != zv::PA_OK)
      return;
  }
  // The controls are read again after the test and the question, and FocusError may have switched
  // the tab, so the stored state matches what is on screen.
  ReadControls();
  m_state.group = m_strKindText;
  const int kind = EditKindToFormularKind(m_nEditKind);
  FormularStoreResult r = StoreFormular(m_doc->m_formulaLists[kind], m_state, m_doc);
  if (r.status != FormularStoreStatus::Stored) {
    if (!r.message.empty()) zvfui::Tell(r.message, zv::PI_WARNING);
    // Any status other than Stored keeps the dialog open. A bad name also puts focus on the name
    // field.
    if (r.status == FormularStoreStatus::BadName) m_name->setFocus();
    return;
  }
  // The caller can read the stored formula from m_pFormular after the dialog is accepted.
  m_pFormular = r.formula;
  accept();
}

void CFormularEditDlg::OnInsertFunction() {
  ReadControls();
  CFunctionPickDlg dlg(this);
  if (m_ui.Run(dlg) != QDialog::Accepted) return;
  m_text->setFocus();
  const std::string insert = FunctionInsertText(dlg.m_strSelected);
  if (insert.empty()) return;
  // The insertion goes through the editor, so textChanged recolours the new text.
  m_text->textCursor().insertText(zv::UiText(insert));
}

void CFormularEditDlg::OnPasswordCheck() { m_passwordEdit->setEnabled(m_password->isChecked()); }

void CFormularEditDlg::OnRestoreDefault() {
  // OnInitDialog then reloads everything from the formula, and all unsaved edits are discarded.
  m_term->setCurrentIndex(-1);
  OnInitDialog();
}

void CFormularEditDlg::OnOtherFormular() {
  const FormulaSelectDialog& choose = m_ui.selectDialog;
  CFormularContent* f = choose ? choose(this, m_doc, m_ui) : nullptr;
  // Nothing is shown for a fully protected formula. The edited formula is never changed by this
  // view.
  if (!f || !f->m_fullProtect.empty()) return;
  // The text of a protected formula shows only behind its password.
  if (f->m_block.passwordFlag == 1) {
    CFormularPasswordDlg pw(this);
    pw.m_strExpected = f->m_password;
    // A wrong password keeps the password dialog open, so the source is shown only after the right
    // one or not at all.
    if (m_ui.Run(pw) != QDialog::Accepted) return;
  }
  CTextCopyDlg dlg(this);
  dlg.m_strText = f->m_source;
  dlg.m_strCaption = f->m_name;
  m_ui.Run(dlg);
}

void CFormularEditDlg::OnPeriods() {
  CAvailPeriodDlg dlg(this);
  dlg.SetPeriods(m_state.periodFlags);
  // The flags live only in the state, not in any control. Cancel leaves them unchanged.
  if (m_ui.Run(dlg) == QDialog::Accepted) dlg.GetPeriods(m_state.periodFlags);
}

void CFormularEditDlg::OnParamWizard() {
  // Controls are read first, because UpdateControls afterwards writes the state back and would
  // otherwise undo typing that was not yet read.
  ReadControls();
  CFormularNoteDlg dlg(this);
  dlg.setWindowTitle(QString::fromUtf8("参数精灵"));
  dlg.m_bReadOnly = 0;
  dlg.m_strText = m_state.usage;
  if (m_ui.Run(dlg) == QDialog::Accepted) m_state.usage = dlg.m_strText;
  UpdateControls();
}

void CFormularEditDlg::OnNote() {
  ReadControls();
  CFormularNoteDlg dlg(this);
  // With the indicator template the inline note is hidden, so this editable dialog is the only way
  // to change the notes.
  dlg.m_bReadOnly = 0;
  dlg.m_strText = m_state.notes;
  if (m_ui.Run(dlg) == QDialog::Accepted) m_state.notes = dlg.m_strText;
  UpdateControls();
}

