#pragma once
// The alert sound of a server notice: a short chime made in memory as a WAV file, played once
// through Qt Multimedia; silent where there is no audio device.
#include <QObject>
#include <QString>
#include <memory>
#include <string>

class QSoundEffect;
class QTemporaryFile;

// 16-bit mono PCM WAV bytes of a two-tone chime (about 0.35 s at 22050 Hz).
std::string MakeAlertWav();

class CAlertSound : public QObject {
  Q_OBJECT
 public:
  CAlertSound();
  ~CAlertSound() override;
  // Starts the chime; false when no device can play it.
  bool Play();
  int Plays() const { return m_plays; }

 private:
  std::unique_ptr<QTemporaryFile> m_file;
  std::unique_ptr<QSoundEffect> m_effect;
  int m_plays = 0;
};
