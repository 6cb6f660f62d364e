#pragma once
// The frame's side of the skin plug-in: commands of the skin's bar buttons reach the frame's
// command handler. Without the plug-in nothing ever arrives.
#include <functional>

class QWidget;

void InstallSkinCommandHost(QWidget* frame, std::function<void(int)> runCommand);
