#include <algorithm>

#include "skin/skincontrols.h"

int SkinScrollGeometry::Track() const { return std::max(length - 2 * thickness, 0); }

int SkinScrollGeometry::ThumbLength() const {
  const int track = Track();
  const long long range = static_cast<long long>(maximum) - minimum;
  if (track < kSkinMinThumb || range < 0 || range + 1 == page) return 0;
  return std::max(static_cast<int>(track / static_cast<double>(range + 1)), kSkinMinThumb);
}

int SkinScrollGeometry::ThumbOffset() const {
  const int free = Track() - ThumbLength();
  const long long range = static_cast<long long>(maximum) - minimum;
  if (position >= maximum) return free;
  // Positions count from the minimum (a bar whose range does not start at 0 would otherwise
  // put its thumb at the end while at the minimum); a range of 0 has nowhere to move.
  if (range <= 0 || position <= minimum) return 0;
  return static_cast<int>(free * static_cast<double>(position - minimum) / static_cast<double>(range));
}

int SkinScrollGeometry::ArrowLength() const { return Track() == 0 ? length / 2 : thickness; }

SkinRect SkinScrollGeometry::Part(int part) const {
  const int a = ArrowLength(), o = ThumbOffset(), t = ThumbLength(), w = thickness;
  switch (part) {
    case kScrollLineUp: return {0, 0, w, a};
    case kScrollPageUp: return {0, a, w, a + o};
    case kScrollThumb: return {0, a + o, w, a + o + t};
    case kScrollPageDown: return {0, a + o + t, w, length - a};
    case kScrollLineDown: return {0, length - a, w, length};
    default: return {};
  }
}

int SkinScrollGeometry::HitTest(int along) const {
  if (along < 0) return -1;
  if (along >= length) return kScrollLineDown;
  for (int part : {kScrollLineUp, kScrollPageUp, kScrollThumb, kScrollPageDown, kScrollLineDown}) {
    const SkinRect r = Part(part);
    if (along >= r.top && along < r.bottom) return part;
  }
  return kScrollLineDown;
}

double SkinProgressFraction(int lower, int upper, int position) {
  if (upper == lower) return 0.0;
  const double f = (static_cast<double>(position) - lower) / (static_cast<double>(upper) - lower);
  return std::clamp(f, 0.0, 1.0);
}

QString SkinProgressText(int lower, int upper, int position) {
  return QStringLiteral("%1% ").arg(static_cast<int>(SkinProgressFraction(lower, upper, position) * 100 + 0.5));
}

SkinMenuCaption SkinLayoutMenuCaption(int textWidth, int shortcutWidth, int gap, int tabDistance) {
  SkinMenuCaption c;
  c.width = std::max(textWidth, 0);
  if (shortcutWidth <= 0) return c;
  const int step = std::max(tabDistance, 1);
  const int least = c.width + std::max(gap, 0);
  c.shortcutX = (least + step - 1) / step * step;
  c.width = c.shortcutX + shortcutWidth;
  return c;
}

std::vector<SkinTextLine> SkinBreakLines(const QString& text, int maxWidth,
                                         const std::function<int(const QString&)>& width) {
  std::vector<SkinTextLine> lines;
  const int n = static_cast<int>(text.size());
  int i = 0;
  while (i < n) {
    const int start = i;
    int end = i;  // one past the line's last character
    while (end < n) {
      const QChar c = text.at(end);
      if (c == u'\r' || c == u'\n') break;
      // A character outside the basic plane is two units; a lone half is taken as it stands.
      const int step = c.isHighSurrogate() && end + 1 < n && text.at(end + 1).isLowSurrogate() ? 2 : 1;
      if (end > start && width(text.mid(start, end + step - start)) > maxWidth) break;
      end += step;
    }
    lines.push_back({start, end - start});
    i = end;
    // CR LF is one break; a break ends the line it closes and starts no empty one.
    if (i < n && text.at(i) == u'\r') {
      ++i;
      if (i < n && text.at(i) == u'\n') ++i;
    } else if (i < n && text.at(i) == u'\n') {
      ++i;
    }
  }
  return lines;
}
