#pragma once
// F1 in a dialog: "help.chm" of the data root, opened by the desktop. Every dialog that answers
// F1 goes through here, so there is one place that says what happens without the file.
#include <QString>
#include <functional>

class QWidget;

namespace zv {

// Opens the help file for `window` and reports the request as handled. A missing file is told
// in a message box instead (the shell would fail silently); a null window does nothing.
// True when the file was handed to the desktop.
bool OpenHelpFile(QWidget* window);

// Replaces the desktop's opener (tests); an empty function restores it.
void SetHelpOpener(std::function<void(const QString& path)> open);

// F1 pressed anywhere in `window` (a child that does not take the key passes it up) opens the
// help file for it.
void InstallHelpKey(QWidget* window);

}  // namespace zv
