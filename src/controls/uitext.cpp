/*
 * Converts between GBK byte strings and QString with a per-thread GB18030 codec. When that codec
 * is not valid, it falls back to the GbkToUtf8 and Utf8ToGbk helpers.
 */
#include "controls/uitext.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/gbk.h"

namespace zv {

QString UiText(std::string_view gbk) {
  // One byte at or above 0x80 sends the whole string through the decoder. Pure-ASCII input is
  // widened byte for byte as Latin-1, which matches ASCII in that range.
  for (unsigned char c : gbk) {
    if (c < 0x80) continue;
    // Every painted cell may come here: one decoder, not a conversion set up per call.
    thread_local QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) return QString::fromStdString(GbkToUtf8(gbk));
    return decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
  }
  return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
}

std::string GbkText(const QString& text) {
  // A stateless encoder encodes each call on its own, with no carry-over between calls on the same
  // thread.
  thread_local QStringEncoder encoder("GB18030", QStringEncoder::Flag::Stateless);
  if (!encoder.isValid()) return Utf8ToGbk(text.toStdString());
  const QByteArray bytes = encoder.encode(text);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace zv
