#pragma once
// Choosing a folder with the desktop's folder dialog, with two notifications a derived class
// can take: the dialog is open, and the selection changed.
#include <QPointer>
#include <QString>

class QFileDialog;
class QWidget;

class CBrowseFolderDlg {
 public:
  CBrowseFolderDlg(QWidget* owner, const QString& root, const QString& title);
  virtual ~CBrowseFolderDlg();

  // Ignored while the dialog is open.
  void SetFlags(unsigned flags);
  void SetOwner(QWidget* owner);
  void SetRoot(const QString& root);
  void SetTitle(const QString& title);
  unsigned Flags() const { return m_flags; }
  QString Title() const { return m_title; }

  // Shows the dialog; true with a chosen folder that is a local path. Cancelling keeps the
  // previous path.
  bool DoModal();
  QString GetFolderPath() const { return m_path; }
  bool IsOpen() const { return m_dialog != nullptr; }
  QFileDialog* Dialog() const { return m_dialog; }

  // While the dialog is open only.
  void SetSelectionPath(const QString& path);
  void SetStatusText(const QString& text);
  QString StatusText() const { return m_status; }

 protected:
  virtual void OnInitialized() {}
  virtual void OnSelChanged(const QString&) {}

 private:
  QPointer<QWidget> m_owner;
  QString m_root;
  QString m_title;
  unsigned m_flags = 0;
  QString m_path;
  QString m_status;
  QFileDialog* m_dialog = nullptr;
};

// Opens at a start folder and shows the selected folder as its status text.
class CBrowseFolderDlgEx : public CBrowseFolderDlg {
 public:
  CBrowseFolderDlgEx(QWidget* owner, const QString& title) : CBrowseFolderDlg(owner, QString(), title) {}
  void SetStartFolder(const QString& folder) { m_start = folder; }

 protected:
  void OnInitialized() override;
  void OnSelChanged(const QString& path) override;

 private:
  QString m_start;
};
