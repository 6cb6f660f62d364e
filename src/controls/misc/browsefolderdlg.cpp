/*
 * Runs a directory-only QFileDialog modally and keeps the chosen folder. m_dialog points at that
 * stack dialog only while DoModal runs: the setters are ignored during that time, and
 * SetSelectionPath and SetStatusText work only then. OnInitialized fires once the dialog's event
 * loop starts, and OnSelChanged fires on each change of the current path; derived classes hook in
 * there.
 */
#include "controls/misc/browsefolderdlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

CBrowseFolderDlg::CBrowseFolderDlg(QWidget* owner, const QString& root, const QString& title)
    : m_owner(owner), m_root(root), m_title(title) {}

CBrowseFolderDlg::~CBrowseFolderDlg() = default;

void CBrowseFolderDlg::SetFlags(unsigned flags) {
  if (!IsOpen()) m_flags = flags;
}
void CBrowseFolderDlg::SetOwner(QWidget* owner) {
  if (!IsOpen()) m_owner = owner;
}
void CBrowseFolderDlg::SetRoot(const QString& root) {
  if (!IsOpen()) m_root = root;
}
void CBrowseFolderDlg::SetTitle(const QString& title) {
  if (!IsOpen()) m_title = title;
}

bool CBrowseFolderDlg::DoModal() {
  QFileDialog dlg(m_owner, m_title, m_root);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  // The status text goes to the LookIn label of Qt's own dialog.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  m_dialog = &dlg;
  QObject::connect(&dlg, &QFileDialog::currentChanged, &dlg, [this](const QString& p) { OnSelChanged(p); });
  // A zero timer fires once exec's event loop is running; because it is parented to dlg, it cannot
  // outlive the dialog.
  QTimer::singleShot(0, &dlg, [this] {
    if (m_dialog) OnInitialized();
  });
  const int r = dlg.exec();
  // Cleared before any return, so later calls see the dialog as closed.
  m_dialog = nullptr;
  if (r != QDialog::Accepted) return false;
  const QStringList files = dlg.selectedFiles();
  if (files.isEmpty()) return false;
  const QFileInfo info(files.front());
  if (!info.isDir()) return false;  // nothing with a file-system path was chosen
  m_path = QDir::toNativeSeparators(info.absoluteFilePath());
  return true;
}

void CBrowseFolderDlg::SetSelectionPath(const QString& path) {
  if (!m_dialog) return;
  m_dialog->setDirectory(path);
  m_dialog->selectFile(path);
}

void CBrowseFolderDlg::SetStatusText(const QString& text) {
  if (!m_dialog) return;
  m_status = text;
  m_dialog->setLabelText(QFileDialog::LookIn, text);
}

void CBrowseFolderDlgEx::OnInitialized() {
  SetSelectionPath(m_start);
  SetStatusText(m_start);
}

void CBrowseFolderDlgEx::OnSelChanged(const QString& path) {
  const QFileInfo info(path);
  // A path that does not exist clears the status text.
  SetStatusText(info.exists() ? info.absoluteFilePath() : QString());
}
