/*
 * Reads ParamValues from the document's settings and keeps one QLineEdit per control id in
 * m_edits, plus three combos; Control maps an id to its widget. FillControls copies the values
 * into the widgets once. SaveData walks kParamFields in order, checks each edit with
 * CheckParamText and writes the result into m_values, stopping at the first failure. Exchange
 * wraps SaveData with a warning and focus on the failing control, and it is what the sheet calls.
 * The statistic combo shows one of the three threshold edits at a time.
 */
#include "settings/optionsparam.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

QString ParamText(const char* utf8) { return zv::UiText(zv::Utf8ToGbk(utf8)); }

QString Num(double v) { return QString::number(v, 'g', 9); }

}  // namespace

CVekSysSetParameterPage::CVekSysSetParameterPage(CPlimoDoc* doc, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_values(ReadParamValues(doc->m_sysCfg)) {
  auto* top = new QVBoxLayout(this);
  // Each edit is 64 px wide and registered under its id; digitsOnly allows only 0–999999, so
  // neither a minus sign nor a seventh digit can be typed.
  auto edit = [this](int id, bool digitsOnly) {
    auto* e = new QLineEdit(this);
    e->setFixedWidth(64);
    if (digitsOnly) e->setValidator(new QIntValidator(0, 999999, e));
    m_edits[id] = e;
    return e;
  };
  // Each grid column c takes three layout columns: label, widget and an optional unit.
  auto row = [&](QGridLayout* g, int r, int c, const char* label, QWidget* w, const char* unit) {
    g->addWidget(new QLabel(ParamText(label), this), r, c * 3);
    g->addWidget(w, r, c * 3 + 1);
    if (unit) g->addWidget(new QLabel(ParamText(unit), this), r, c * 3 + 2);
  };

  auto* keep = new QGroupBox(ParamText("数据保存设置"), this);
  auto* gk = new QGridLayout(keep);
  row(gk, 0, 0, "日线资料", edit(1056, true), "天");
  row(gk, 0, 1, "分笔成交", edit(1057, true), "天");
  row(gk, 1, 0, "五分钟资料", edit(1058, true), "天");
  row(gk, 1, 1, "公告信息", edit(1193, false), "天");
  gk->addWidget(new QLabel(ParamText("(设置为0表示没有限制)"), this), 2, 0, 1, 6);

  auto* spans = new QGroupBox(ParamText("实时行情计算时间间隔"), this);
  auto* gs = new QGridLayout(spans);
  row(gs, 0, 0, "资金", edit(1045, true), "分钟");
  row(gs, 0, 1, "量比", edit(1046, true), "分钟");
  row(gs, 0, 2, "震幅", edit(1047, true), "分钟");
  row(gs, 1, 0, "涨速", edit(1063, true), "分钟");
  row(gs, 1, 1, "换手率", edit(1048, true), "分钟");

  auto* other = new QGroupBox(ParamText("其它设置"), this);
  auto* go = new QGridLayout(other);
  m_openCombo = new QComboBox(this);
  for (const char* t : {"收益减半", "计算收益", "不计算"}) m_openCombo->addItem(ParamText(t));
  m_midCombo = new QComboBox(this);
  for (const char* t : {"(高+低+2收)/4", "(高+低+收)/3", "(高+收)/2", "(开+收+高+低)/4", "收盘价"})
    m_midCombo->addItem(ParamText(t));
  go->addWidget(new QLabel(ParamText("未完成收益测试"), this), 0, 0);
  go->addWidget(m_openCombo, 0, 1, 1, 2);
  go->addWidget(new QLabel(ParamText("中价计算方式"), this), 0, 3);
  go->addWidget(m_midCombo, 0, 4, 1, 2);
  row(go, 1, 0, "多日线缺省", edit(1055, true), "天");
  row(go, 1, 1, "自动换页时间", edit(1015, true), "秒");
  row(go, 2, 0, "实时排序时间间隔", edit(1018, false), "秒");
  row(go, 2, 1, "预警时间间隔", edit(1060, true), "秒");
  row(go, 3, 0, "板指计算时间间隔", edit(1019, false), "分");
  m_edits[1055]->setValidator(nullptr);  // any integer, negative ones too

  auto* warn = new QGroupBox(ParamText("警示比设置"), this);
  auto* gw = new QGridLayout(warn);
  m_statCombo = new QComboBox(this);
  for (const char* t : {"成交手数", "流通百分比", "成交金额"}) m_statCombo->addItem(ParamText(t));
  gw->addWidget(new QLabel(ParamText("统计方式选择"), this), 0, 0);
  gw->addWidget(m_statCombo, 0, 1);
  m_labels[1201] = new QLabel(ParamText("成交手数"), this);
  m_labels[1202] = new QLabel(ParamText("流通百分比(%)"), this);
  m_labels[1203] = new QLabel(ParamText("成交金额"), this);
  m_labels[1204] = new QLabel(ParamText("万元"), this);
  // All three labels and all three edits share one cell each; ShowStatMode hides all but one pair,
  // so they overlap rather than stand side by side.
  for (int id : {1201, 1202, 1203}) gw->addWidget(m_labels[id], 0, 2);
  for (int id : {1041, 1016, 1017}) gw->addWidget(edit(id, false), 0, 3);
  gw->addWidget(m_labels[1204], 0, 4);

  // Hidden: the download address and the moving-distribution group.
  edit(1200, false)->hide();
  m_edits[1200]->setMaxLength(100);

  auto* program = new QHBoxLayout;
  program->addWidget(new QLabel(ParamText("自助委托程序："), this));
  auto* prog = edit(1042, false);
  prog->setFixedWidth(260);
  prog->setMaxLength(200);
  program->addWidget(prog);
  auto* browse = new QPushButton(ParamText("选择"), this);
  program->addWidget(browse);
  program->addStretch();

  top->addWidget(keep);
  top->addWidget(spans);
  top->addWidget(other);
  top->addWidget(warn);
  top->addLayout(program);
  top->addStretch();

  FillControls();
  ShowStatMode();
  connect(m_statCombo, &QComboBox::activated, this, [this] { OnSelchangeStatMode(); });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  // Runs the dialog modally and returns the first chosen file, or an empty string when the dialog
  // is cancelled.
  runOpenFile = [](QFileDialog& dialog) {
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
}

QWidget* CVekSysSetParameterPage::Control(int id) const {
  // The combos are not in m_edits, so their ids are mapped here; an unknown id gives nullptr.
  if (id == 1003) return m_statCombo;
  if (id == 1064) return m_midCombo;
  if (id == 1059) return m_openCombo;
  auto it = m_edits.find(id);
  return it == m_edits.end() ? nullptr : it->second;
}

void CVekSysSetParameterPage::FillControls() {
  const ParamValues& v = m_values;
  const std::pair<int, double> numbers[] = {
      {1045, v.moneyMinutes},     {1048, v.turnoverMinutes},  {1015, v.pageSeconds},      {1056, v.dayKeepDays},
      {1057, v.tickKeepDays},     {1058, v.min5KeepDays},     {1055, v.multiDayDefault},  {1046, v.volRatioMinutes},
      {1047, v.amplitudeMinutes}, {1063, v.riseSpeedMinutes}, {1060, v.alarmSeconds},     {1193, v.noticeKeepDays},
      {1041, v.lotsThreshold},    {1016, v.floatPercent},     {1017, v.amountThreshold},  {1018, v.sortSeconds},
      {1019, v.sectorIndexTicks}};
  // Every id listed is created in the constructor. 'g' with 9 digits shows 0.5 as "0.5" and 1e6 as
  // "1000000".
  for (const auto& [id, value] : numbers) m_edits[id]->setText(Num(value));
  m_midCombo->setCurrentIndex(v.midPriceMethod);
  m_openCombo->setCurrentIndex(v.openTradeMode);
  m_statCombo->setCurrentIndex(v.statMode);
  m_edits[1200]->setText(zv::UiText(v.downloadUrl));
  m_edits[1042]->setText(zv::UiText(v.tradeProgram));
}

// Fields before a failure are already written into m_values, while later ones keep their old
// values.
bool CVekSysSetParameterPage::SaveData(std::string* message, int* failedId) {
  ParamValues& v = m_values;
  for (const ParamFieldSpec& spec : kParamFields) {
    double value = 0;
    std::string msg;
    std::string text;
    if (spec.check == ParamCheck::Combo) {
      // A Combo spec must name one of the three ids that Control maps to a QComboBox.
      value = static_cast<QComboBox*>(Control(spec.controlId))->currentIndex();
    } else {
      text = m_edits[spec.controlId]->text().toStdString();
      if (!CheckParamText(spec, text, value, msg)) {
        if (message) *message = msg;
        if (failedId) *failedId = spec.controlId;
        return false;
      }
    }
    // Both conversions are made every time, and the switch picks one: an accepted 12.9 becomes 12
    // in an integer field and 12.9f in a threshold.
    const int32_t i = static_cast<int32_t>(value);
    const float f = static_cast<float>(value);
    switch (spec.controlId) {
      case 1045: v.moneyMinutes = i; break;
      case 1048: v.turnoverMinutes = i; break;
      case 1015: v.pageSeconds = i; break;
      case 1056: v.dayKeepDays = i; break;
      case 1057: v.tickKeepDays = i; break;
      case 1058: v.min5KeepDays = i; break;
      case 1055: v.multiDayDefault = i; break;
      case 1064: v.midPriceMethod = i; break;
      case 1059: v.openTradeMode = i; break;
      case 1046: v.volRatioMinutes = i; break;
      case 1047: v.amplitudeMinutes = i; break;
      case 1063: v.riseSpeedMinutes = i; break;
      case 1060: v.alarmSeconds = i; break;
      case 1193: v.noticeKeepDays = i; break;
      case 1041: v.lotsThreshold = f; break;
      case 1016: v.floatPercent = f; break;
      case 1017: v.amountThreshold = f; break;
      case 1003: v.statMode = i; break;
      // Stored as GBK, the form that FillControls shows again through UiText.
      case 1200: v.downloadUrl = zv::GbkText(m_edits[1200]->text()); break;
      case 1018: v.sortSeconds = i; break;
      case 1019: v.sectorIndexTicks = i; break;
      case 1042: v.tradeProgram = zv::GbkText(m_edits[1042]->text()); break;
      default: break;
    }
  }
  return true;
}

bool CVekSysSetParameterPage::Exchange() {
  std::string msg;
  int id = 0;
  if (SaveData(&msg, &id)) return true;
  zv::Prompt().Ask(zv::Utf8ToGbk(msg), zv::Utf8ToGbk("系统参数"), zv::PB_OK, zv::PI_WARNING);
  // On failure SaveData has set id to the failing control; an id that Control does not know moves
  // no focus.
  if (QWidget* w = Control(id)) w->setFocus();
  return false;
}

void CVekSysSetParameterPage::ShowStatMode() {
  for (int id : {1201, 1202, 1203, 1204}) m_labels[id]->hide();
  for (int id : {1041, 1016, 1017}) m_edits[id]->hide();
  // Follows m_values, not the combo, so it reflects the last successful exchange; a mode outside
  // 0–2 leaves everything hidden.
  switch (m_values.statMode) {
    case 0: m_labels[1201]->show(); m_edits[1041]->show(); break;
    case 1: m_labels[1202]->show(); m_edits[1016]->show(); break;
    case 2: m_labels[1203]->show(); m_labels[1204]->show(); m_edits[1017]->show(); break;
    default: break;
  }
}

void CVekSysSetParameterPage::OnSelchangeStatMode() {
  const int old = m_values.statMode;
  // A passing exchange also reads the combo's new index into m_values.statMode, so ShowStatMode
  // below follows the new choice.
  if (!Exchange()) {
    // The exchange stopped at a control before the combo: the old mode stays shown.
    m_values.statMode = old;
    m_statCombo->setCurrentIndex(old);
    return;
  }
  ShowStatMode();
  const int shown[3] = {1041, 1016, 1017};
  if (m_values.statMode >= 0 && m_values.statMode < 3) m_edits[shown[m_values.statMode]]->setFocus();
}

void CVekSysSetParameterPage::OnBrowse() {
  if (!runOpenFile) return;
  // Programs named "*.exe" only; the field still takes any path typed into it. The dialog
  // leaves the process's current folder alone.
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(ParamText("(*.exe) (*.exe)"));
  const QString path = runOpenFile(dialog);
  if (path.isEmpty()) return;
  // The path goes into m_values at once; the next SaveData rereads the edit, which holds the same
  // path.
  m_values.tradeProgram = zv::GbkText(path);
  m_edits[1042]->setText(path);
}
