// Entry points of the controls half: the application style, the per-widget touches the style
// cannot give, and the information box.
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>

#include "skin/skincontrols.h"
#include "skin/skinparttwo.h"
#include "skin/skinstate.h"

namespace {

// A QPointer goes null once the style is deleted, which lets SkinInstallControlStyle install
// again.
QPointer<CSkinControlStyle> g_style;
// Holds the name of the style in use before the skin, so a fresh copy of that style can be made
// when the skin is removed.
QString g_baseStyleName;

// Moving onto an unfocused skinned edit gives it the focus with all its text selected.
class CEditHover : public QObject {
 public:
  // Returns false, so the edit still gets its Enter event.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Enter) {
      auto* edit = qobject_cast<QLineEdit*>(o);
      if (edit && !edit->hasFocus() && edit->isEnabled()) {
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
      }
    }
    return false;
  }
};
// One filter object, living until exit, serves every edit.
CEditHover& EditHover() {
  static CEditHover hover;
  return hover;
}

// The information box: a translucent plate of the skin colour with the heading and text drawn
// opaque on it, letting the mouse through. Text is drawn as plain text only.
class CSkinInfoBox : public QWidget {
 public:
  // A frameless tool window that stays on top, passes input through and never takes focus. It is
  // 500x400 and centred on the primary screen once, when created.
  CSkinInfoBox()
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(500, 400);
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
  }

 protected:
  // The plate uses the skin colour at alpha 204 of 255. With a title, a red heading fills the top
  // 80 pixels, the link wraps at y 100, and the body starts at 130 with a 10-pixel gap between
  // lines. Without a title, a fixed heading fills 40 pixels, the font drops to 12 pixels, and the
  // body starts at 70 with a 5-pixel gap.
  void paintEvent(QPaintEvent*) override {
    const SkinInfoBox& box = SkinInfoTexts();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 8, 8);
    QColor bk = SkinColor(SkinState().bkColor);
    bk.setAlpha(204);
    p.fillPath(plate, bk);
    const QRect r = rect();
    QFont heading(QStringLiteral("黑体"));
    heading.setPixelSize(20);
    p.setFont(heading);
    p.setPen(QColor(255, 0, 0));
    const int single = Qt::AlignCenter | Qt::TextSingleLine;
    QFont body(QStringLiteral("幼圆"));
    body.setPixelSize(14);
    int top = 0, gap = 0;
    if (!box.title.isEmpty()) {
      p.drawText(QRect(r.left(), r.top() + 10, r.width(), 80), single, box.title);
      p.setFont(body);
      p.setPen(Qt::white);
      p.drawText(QRect(r.left() + 20, r.top() + 100, r.width() - 40, 30), Qt::TextWordWrap, box.link);
      top = r.top() + 130, gap = 10;
    } else {
      p.drawText(QRect(r.left(), r.top() + 10, r.width(), 40), single, QStringLiteral("风险提示"));
      QFont small(QStringLiteral("宋体"));
      small.setPixelSize(12);
      p.setFont(small);
      p.setPen(Qt::white);
      top = r.top() + 70, gap = 5;
    }
    const QFontMetrics fm(p.font());
    // A width of 500 gives left 20, right 480 and a breaking width of 440. Each line gets one step
    // of height and is clipped to a single line.
    const int left = r.left() + 20, right = r.right() + 1 - 20;
    const int step = fm.height() + gap;
    const QString& text = box.text;
    for (const SkinTextLine& line : SkinBreakLines(text, right - 20 - left,
                                                   [&](const QString& s) { return fm.horizontalAdvance(s); })) {
      p.drawText(QRect(left, top, right - left, step), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                 text.mid(line.start, line.length));
      top += step;
    }
  }
};

QPointer<CSkinInfoBox> g_infoBox;

}  // namespace

CSkinControlStyle* SkinControlStyle() { return g_style.data(); }
QWidget* SkinInfoBoxWindow() { return g_infoBox.data(); }

// Checks run in order, and the first match decides. Header views are tested before item views
// because QHeaderView is an item view, so headers keep their palette and font. Progress bars are
// taken whatever the flags say. Checkable or flat buttons fall through every later test and end
// with false.
bool SkinAttachControl(QWidget* w) {
  if (!w) return false;
  const uint32_t flags = SkinFlags();
  if (auto* b = qobject_cast<QPushButton*>(w); b && (flags & kSkinButtons) && !b->isCheckable() && !b->isFlat()) {
    b->setAttribute(Qt::WA_Hover, true);
    // A button without a tooltip gets its own text as one.
    if (b->toolTip().isEmpty()) b->setToolTip(b->text());
    return true;
  }
  if (qobject_cast<QScrollBar*>(w) && (flags & kSkinScrollBars) && CSkinControlStyle::WantsSkinnedScrollBar(w)) {
    w->setAttribute(Qt::WA_Hover, true);
    return true;
  }
  if (qobject_cast<QProgressBar*>(w)) return true;
  if (qobject_cast<QHeaderView*>(w)) return (flags & kSkinLists) != 0;
  if (auto* v = qobject_cast<QAbstractItemView*>(w); v && (flags & kSkinLists)) {
    // Rows lie on the skin colour in dark grey; the header paints itself through the style.
    QPalette pal = v->palette();
    pal.setColor(QPalette::Base, SkinColor(SkinState().bkColor));
    pal.setColor(QPalette::AlternateBase, SkinColor(SkinLightenColor(SkinState().bkColor, 0.1)));
    pal.setColor(QPalette::Text, QColor(64, 64, 64));
    v->setPalette(pal);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    v->setFont(f);
    return true;
  }

  if (SkinIsIpAddressControl(w) && (flags & kSkinEdits)) {
    w->setAttribute(Qt::WA_Hover, true);
    return true;
  }
  // An edit that is part of an IP-address control is left to that control's entry above.
  if (auto* e = qobject_cast<QLineEdit*>(w); e && (flags & kSkinEdits) && !SkinIsIpAddressControl(e->parentWidget())) {
    e->setAttribute(Qt::WA_Hover, true);
    e->installEventFilter(&EditHover());
    return true;
  }
  // Right-aligned labels are not restyled.
  if (auto* l = qobject_cast<QLabel*>(w); l && (flags & kSkinStatics) && !(l->alignment() & Qt::AlignRight)) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 0, 64));
    l->setPalette(pal);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    l->setFont(f);
    return true;
  }
  return false;
}

// A second call does nothing more. The base style is made anew by name, with Fusion when the
// current style has none.
bool SkinInstallControlStyle() {
  if (!qApp) return false;
  if (g_style) return true;
  QStyle* current = QApplication::style();
  g_baseStyleName = current ? current->name() : QString();
  QStyle* base = QStyleFactory::create(g_baseStyleName.isEmpty() ? QStringLiteral("Fusion") : g_baseStyleName);
  g_style = new CSkinControlStyle(base);
  QApplication::setStyle(g_style);
  return true;
}

// The info box is deleted first, even when no style was installed. QApplication owns the style it
// is given, so setting the plain style deletes the skin style and g_style goes null.
void SkinRemoveControlStyle() {
  delete g_infoBox.data();
  if (!qApp || !g_style) return;
  if (QApplication::style() == g_style.data()) {
    QStyle* plain = QStyleFactory::create(g_baseStyleName.isEmpty() ? QStringLiteral("Fusion") : g_baseStyleName);
    if (plain) QApplication::setStyle(plain);
  }
}

// While hidden, the return says whether a box exists. When shown, the box is made on first use,
// repainted and raised each time.
bool SkinInfoBoxUpdate() {
  if (!qApp) return false;
  if (!SkinInfoTexts().shown) {
    if (g_infoBox) g_infoBox->hide();
    return static_cast<bool>(g_infoBox);
  }
  if (!g_infoBox) g_infoBox = new CSkinInfoBox;
  g_infoBox->update();
  if (!g_infoBox->isVisible()) g_infoBox->show();
  g_infoBox->raise();
  return true;
}

// Only a repaint is needed, because paintEvent reads the colour each time.
void SkinInfoBoxRecolor() {
  if (g_infoBox) g_infoBox->update();
}
