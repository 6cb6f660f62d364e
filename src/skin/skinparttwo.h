#pragma once
// Entry points of the controls half of the skin (buttons, popup menus, scroll bars, edits,
// list views, progress bars, the information box). The frame half calls them (skinparttwo.cpp).
class QWidget;

// A widget that is no window, seen for the first time: true when the controls half took it.
bool SkinAttachControl(QWidget* widget);
// The style that paints the controls: true when one was installed.
bool SkinInstallControlStyle();
void SkinRemoveControlStyle();
// The information box shows or hides the texts of SkinInfoTexts(); false = there is none.
bool SkinInfoBoxUpdate();
// The colours changed (InitFerralSkin, SetBkImg).
void SkinInfoBoxRecolor();
