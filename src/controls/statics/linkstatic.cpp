/*
 * Turns a label into a hyperlink. On first show it fills the URL and the text from each other,
 * builds a plain and an underlined font, and sizes itself. A mouse move switches to the hover
 * colour and starts a 100 ms timer that polls the cursor and drops the hover once the cursor
 * leaves. A left release inside the label opens the URL through a replaceable opener, marking the
 * link visited on success, or beeping and showing the error text on failure; the text colour
 * always comes from TextColour through the palette.
 */
#include "controls/statics/linkstatic.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#include "controls/draw/syscolor.h"
#include "controls/uitext.h"
#include "platform/services.h"

namespace {
// Result codes of a failed open.
constexpr int kNoAssociation = 31;
// kOpened is above 32, which OnClicked takes as success; kNoAssociation is not.
constexpr int kOpened = 42;
}  // namespace

CLinkStatic::CLinkStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setMouseTracking(true);
  m_hoverTimer.setInterval(100);
  // The timer polls the cursor position mapped into the label, so the hover ends even when no
  // further mouse event reaches the label.
  connect(&m_hoverTimer, &QTimer::timeout, this, [this] { OnHoverTimer(mapFromGlobal(QCursor::pos())); });
  // The default opener hands the URL to the desktop; replacing m_opener changes how OpenUrl opens
  // links.
  m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

CLinkStatic::~CLinkStatic() = default;

void CLinkStatic::PreSubclassWindow() {
  // Runs only once, on the first show.
  if (m_attached) return;
  m_attached = true;
  // Each side fills the other: a label with no URL links to its own text, and an empty label shows
  // its URL.
  if (m_url.isEmpty()) m_url = text();
  if (text().isEmpty()) setText(m_url);
  m_normalFont = font();
  m_underlineFont = m_normalFont;
  m_underlineFont.setUnderline(true);
  // Underline mode 1 always underlines, -1 underlines only while hovering, and any other mode
  // never underlines.
  setFont(m_underline == 1 ? m_underlineFont : m_normalFont);
  setCursor(Qt::PointingHandCursor);
  setToolTip(m_url);
  FitSize();
  ApplyColour();
}

void CLinkStatic::showEvent(QShowEvent* e) {
  PreSubclassWindow();
  QLabel::showEvent(e);
}

void CLinkStatic::SetURL(const QString& url) {
  m_url = url;
  // Before the first show only the URL is stored; PreSubclassWindow sets the tooltip and size
  // then.
  if (m_attached) {
    setToolTip(url);
    FitSize();
  }
}

void CLinkStatic::SetColours(COLORREF link, COLORREF visited, COLORREF hover) {
  m_linkColour = link;
  m_visitedColour = visited;
  // A hover colour of 0xFFFFFFFF takes the system highlight colour instead.
  m_hoverColour = hover == 0xFFFFFFFF ? zv::GetSysColor(zv::COLOR_HIGHLIGHT) : hover;
  ApplyColour();
}

void CLinkStatic::SetVisited(bool visited) {
  m_visited = visited ? 1 : 0;
  ApplyColour();
}

void CLinkStatic::SetUnderline(int mode) {
  if (mode == m_underline) return;
  m_underline = mode;
  if (m_attached) setFont(mode == 1 ? m_underlineFont : m_normalFont);
  update();
}

void CLinkStatic::SetAutoSize(bool on) {
  m_autoSize = on ? 1 : 0;
  if (m_attached) FitSize();
}

COLORREF CLinkStatic::TextColour() const {
  // Hover wins over visited, and visited wins over the plain link colour.
  return m_hovering ? m_hoverColour : m_visited ? m_visitedColour : m_linkColour;
}

void CLinkStatic::ApplyColour() {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, zv::ToQColor(TextColour()));
  setPalette(pal);
  update();
}

void CLinkStatic::FitSize() {
  if (!m_autoSize) return;
  // Measured with the underlined font, so the size stays the same when the hover changes the font.
  const QFontMetrics fm(m_underlineFont);
  const QSize want(fm.horizontalAdvance(text()) + 2 * frameWidth() + 1, fm.height() + 2 * frameWidth());
  QRect r = geometry();
  // Vertical centring keeps the old centre. Horizontally, a centred label keeps its centre, a
  // right-aligned one its right edge and any other its left edge. Example: a centred label 100
  // wide that wants 60 moves its left edge by 20 and becomes 60 wide.
  if (alignment() & Qt::AlignVCenter) r.setTop(r.top() + (r.height() - want.height()) / 2);
  r.setHeight(want.height());
  if (alignment() & Qt::AlignHCenter) {
    r.setLeft(r.left() + (r.width() - want.width()) / 2);
    r.setWidth(want.width());
  } else if (alignment() & Qt::AlignRight) {
    r.setLeft(r.right() + 1 - want.width());
  } else {
    r.setWidth(want.width());
  }
  setGeometry(r);
}

void CLinkStatic::OnMouseMove() {
  // Only the first move of a hover changes the font and colour and starts the timer; later moves
  // return here.
  if (m_hovering) return;
  m_hovering = 1;
  if (m_underline == -1) setFont(m_underlineFont);
  ApplyColour();
  m_hoverTimer.start();
}

void CLinkStatic::OnHoverTimer(QPoint pointer) {
  // While the pointer stays inside, the timer keeps running.
  if (rect().contains(pointer)) return;
  m_hovering = 0;
  m_hoverTimer.stop();
  if (m_underline != 1) setFont(m_normalFont);
  ApplyColour();
}

QString CLinkStatic::ErrorText(int result) {
  switch (result) {
    case 0: return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2: return QStringLiteral("The specified file was not found.");
    case 3: return QStringLiteral("The specified path was not found.");
    case 5: return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 11: return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26: return QStringLiteral("A sharing violation occurred. ");
    case 27: return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28: return QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
    case 29: return QStringLiteral("The DDE transaction failed.");
    case 30:
      return QStringLiteral(
          "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.");
    case 31: return QStringLiteral("There is no application associated\nwith the given filename extension.");
    case 32: return QStringLiteral("The specified dynamic-link library was not found.");
    default: return QStringLiteral("Unknown Error (%1) occurred.").arg(result);
  }
}

int CLinkStatic::OpenUrl() {
  // Only a strictly parsed http or https URL with a host reaches the opener; anything else, or an
  // opener that is unset or fails, returns kNoAssociation.
  const QUrl url(m_url, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return kNoAssociation;
  return m_opener && m_opener(url) ? kOpened : kNoAssociation;
}

int CLinkStatic::OnClicked() {
  m_hovering = 0;
  const int result = OpenUrl();
  // A result above 32 counts as opened.
  if (result > 32) {
    SetVisited(true);
  } else {
    QApplication::beep();
    zv::Prompt().Ask(zv::GbkText(QStringLiteral("Unable to open hyperlink:\n\n") + ErrorText(result)), std::string(),
                     zv::PB_OK, zv::PI_WARNING);
  }
  return result;
}

void CLinkStatic::mouseMoveEvent(QMouseEvent* e) {
  OnMouseMove();
  QLabel::mouseMoveEvent(e);
}

void CLinkStatic::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  // A left release counts as a click only inside the label, so dragging off before releasing
  // cancels it.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) OnClicked();
}
