/*
 * Shows a list of names with optional icons, drawn wholly by its own paintEvent rather than by the
 * item delegate. AddItem stores each name and icon under two user roles and leaves the item's
 * display text empty. paintEvent fills the viewport with the menu-colour gradient and passes each
 * row that meets the dirty rectangle to DrawItem, which callers may also use to draw a row
 * elsewhere.
 */
#include "controls/misc/iconlistbox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "controls/draw/gradient.h"
#include "controls/draw/syscolor.h"
#include "controls/uitext.h"

namespace {
constexpr int kNameBytes = 259;
constexpr int kIconRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;
}  // namespace

CIconListBox::CIconListBox(QWidget* parent) : QListWidget(parent) {
  m_background = zv::GetSysColor(zv::COLOR_MENU);
  m_font = QFont(QString::fromUtf8("幼圆"));
  m_font.setFamilies({QString::fromUtf8("幼圆"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
  m_font.setPixelSize(16);
  m_font.setWeight(QFont::Black);
  // Every row gets the same 30-pixel size hint in AddItem, so uniform sizes let the view skip
  // measuring each row.
  setUniformItemSizes(true);
}

CIconListBox::~CIconListBox() = default;

void CIconListBox::AddItem(const QString& name, const QIcon& icon) {
  std::string gbk = zv::GbkText(name);
  // The cut counts bytes, so a 300-byte GBK name keeps its first 259 bytes.
  if (gbk.size() > kNameBytes) gbk = gbk.substr(0, kNameBytes);  // the record's room
  // The display text stays empty; the name lives in kNameRole and only DrawItem shows it.
  auto* it = new QListWidgetItem(QString(), this);
  it->setData(kNameRole, zv::UiText(gbk));
  it->setData(kIconRole, icon);
  it->setSizeHint(QSize(0, kItemHeight));
}

QString CIconListBox::GetItemName(int index) const {
  const QListWidgetItem* it = item(index);
  return it ? it->data(kNameRole).toString() : QString();
}

// Clears each row's name and icon but keeps the rows, so count() stays the same and the rows draw
// blank.
void CIconListBox::ResetContent() {
  for (int i = 0; i < count(); ++i) {
    item(i)->setData(kNameRole, QVariant());
    item(i)->setData(kIconRole, QVariant());
  }
}

void CIconListBox::DrawItem(QPainter& p, const QRect& R, int index, bool selected, bool focused) const {
  const QListWidgetItem* it = item(index);
  if (!it) return;
  p.save();
  p.setFont(m_font);
  p.setBackgroundMode(Qt::TransparentMode);
  const QIcon icon = it->data(kIconRole).value<QIcon>();
  const bool hasIcon = !icon.isNull();
  // Text gets a 10-pixel margin on each side; with an icon its right edge moves left by the row
  // height, leaving a square for the icon. For R = (0,0,200,30) the text spans x 10..169 and the
  // icon is painted in (174,5)-(194,24).
  QRect text(QPoint(R.left() + 10, R.top()), QPoint(R.right() - 10, R.bottom()));
  if (hasIcon) text.setRight(R.right() - R.height());
  const QRect inner = R.adjusted(1, 1, -1, -1);
  // Focus wins over selection: a focused row gets only the frame, so the viewport gradient under
  // it stays visible.
  if (focused) {
    // A dotted focus frame only, as the system draws one.
    p.setPen(QPen(zv::ToQColor(zv::GetSysColor(zv::COLOR_WINDOWTEXT)), 0, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner.adjusted(0, 0, -1, -1));
  } else if (selected) {
    zv::FillGradientRect(&p, inner, 0, 2, zv::DarkenColor(m_background, 0.25));
  } else {
    zv::FillGradientRect(&p, R, 0, 2, m_background);
  }
  p.setPen(zv::ToQColor(zv::GetSysColor(zv::COLOR_WINDOWTEXT)));
  p.drawText(text, (hasIcon ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter | Qt::TextSingleLine,
             it->data(kNameRole).toString());
  if (hasIcon) icon.paint(&p, QRect(QPoint(text.right() + 5, R.top() + 5), QPoint(R.right() - 5, R.bottom() - 5)));
  p.restore();
}

void CIconListBox::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  zv::FillGradientRect(&p, viewport()->rect(), 0, 2, m_background);
  for (int i = 0; i < count(); ++i) {
    const QRect r = visualItemRect(item(i));
    if (!r.intersects(e->rect())) continue;
    // A row counts as focused only when it is the current row and the list itself has focus.
    DrawItem(p, r, i, item(i)->isSelected(), currentRow() == i && hasFocus());
  }
}
