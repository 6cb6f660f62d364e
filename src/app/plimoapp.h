#pragma once
// The application object: one instance per data root (it holds the root's lock; a second start
// hands over to the first through a local socket), SIGTERM and SIGINT close the terminal the
// way its close command does, and the helpers the whole program uses.
#include <QLocalServer>
#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <string>

#include "platform/rootlock.h"

class CMainFrame;
class IPasswordVault;

class CPlimoApp : public QObject {
  Q_OBJECT
 public:
  // vault: the remembered passwords' (the desktop keyring main() owns; none: not remembered).
  explicit CPlimoApp(IPasswordVault* vault = nullptr);
  ~CPlimoApp() override;

  // False when the program is to end: another instance runs (it was brought to the front), a
  // writer the user would not wait for holds the data root, or the main frame cannot be created.
  bool InitInstance();

  enum class RootClaim {
    kOwn,            // this terminal is the root's writer until it ends
    kOtherTerminal,  // a terminal runs on the root and was brought to the front
    kGivenUp,        // another writer (a command of zorvan-tool) holds it; the user would not wait
  };
  // Takes the data root's lock before anything of the root is written. While another writer
  // holds it the user is told who and chooses to wait (OK tries again) or to end.
  RootClaim ClaimDataRoot();
  CMainFrame* MainFrame() { return m_frame.get(); }

  // The local socket name of the instance guard for the current data root and user.
  static QString InstanceName();
  // Asks a running instance to come to the front; false when none answers.
  static bool ActivateRunningInstance();
  // SIGTERM and SIGINT then reach the event loop instead of ending the process.
  void CatchTerminationSignals();

 private:
  void BringToFront();
  void ListenForSecondStarts();

  zv::RootLock m_rootLock;  // first: let go after everything else has closed
  IPasswordVault* m_vault;
  std::unique_ptr<CMainFrame> m_frame;
  QLocalServer m_guard;
  std::unique_ptr<QSocketNotifier> m_signalNotifier;
};

// "%.3f" without trailing zeros: 2.5, 3, -1.25.
std::string FormatFloat(double value);

// A growable text buffer for tab-separated tables.
class CTextBuffer {
 public:
  static constexpr size_t kStep = 4096;
  CTextBuffer() : m_text(kStep, '\0') {}
  void Append(const std::string& text);
  size_t GetLength() const { return m_length; }
  size_t Capacity() const { return m_text.size(); }
  const char* Text() const { return m_text.data(); }

 private:
  std::string m_text;  // capacity bytes; the text is always terminated
  size_t m_length = 0;
};
