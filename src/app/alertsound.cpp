/*
 * Builds the alert chime as WAV bytes in memory and plays it through a QSoundEffect that reads a
 * temporary file written on the first play. CAlertSound keeps the file and the effect for its
 * whole life, so later plays reuse them; every call counts in m_plays, even without a device.
 */
#include "app/alertsound.h"

#include <QTemporaryFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <cmath>
#include <cstdint>

namespace {

// Little-endian, low byte first, as WAV header fields require.
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::string MakeAlertWav() {
  constexpr uint32_t kRate = 22050;
  // 22050 * 35 / 100 = 7717 samples; the first 3858 sound at 880 Hz, the rest at 1320 Hz.
  constexpr uint32_t kSamples = kRate * 35 / 100;
  std::string pcm;
  pcm.reserve(kSamples * 2);
  for (uint32_t i = 0; i < kSamples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double freq = i < kSamples / 2 ? 880.0 : 1320.0;
    // A linear fade from full to almost zero, on a peak of 0.4 of full scale.
    const double fade = 1.0 - static_cast<double>(i) / kSamples;
    const double v = std::sin(2 * M_PI * freq * t) * 0.4 * fade;
    Put16(pcm, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
  }
  std::string wav = "RIFF";
  // 36 counts "WAVE", the 24-byte fmt chunk and the 8-byte data chunk header.
  Put32(wav, static_cast<uint32_t>(36 + pcm.size()));
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);  // PCM
  Put16(wav, 1);  // mono
  Put32(wav, kRate);
  Put32(wav, kRate * 2);
  Put16(wav, 2);
  Put16(wav, 16);
  wav += "data";
  Put32(wav, static_cast<uint32_t>(pcm.size()));
  return wav + pcm;
}

CAlertSound::CAlertSound() = default;
CAlertSound::~CAlertSound() = default;

bool CAlertSound::Play() {
  ++m_plays;
  // Checked on each play, so a device added later is used.
  if (QMediaDevices::audioOutputs().isEmpty()) return false;
  if (!m_effect) {
    // QSoundEffect plays files only: the chime is written once per run, removed at the end.
    auto file = std::make_unique<QTemporaryFile>(QStringLiteral("zorvan-alert-XXXXXX.wav"));
    const std::string wav = MakeAlertWav();
    if (!file->open() || file->write(wav.data(), static_cast<qint64>(wav.size())) != static_cast<qint64>(wav.size()))
      return false;
    file->flush();
    m_file = std::move(file);
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl::fromLocalFile(m_file->fileName()));
  }
  m_effect->play();
  return true;
}
