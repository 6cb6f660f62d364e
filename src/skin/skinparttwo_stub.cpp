// Stand-ins until the controls half of the skin is built: nothing is skinned.
#include "skin/skinparttwo.h"

bool SkinAttachControl(QWidget*) { return false; }
void SkinDetachControl(QWidget*) {}
bool SkinInstallControlStyle() { return false; }
void SkinRemoveControlStyle() {}
bool SkinInfoBoxUpdate() { return false; }
void SkinInfoBoxRecolor() {}
