/*
 * C-linkage declarations of the skin library's entry points; every one returns an int. Text
 * crosses the boundary as UTF-16 `char16_t` strings, and lists come as a count plus arrays. Each
 * "Ex" form takes extra arrays next to the titles, such as ids and enabled flags. Its shorter
 * sibling leaves those out.
 */
#pragma once
// The library's exports as C declarations, for the tools and tests that link the skin directly.
#include <cstdint>

extern "C" {
int InstallFerralSkinEx(uint32_t bkColor, uint32_t bdColor, uint32_t titleColor, int32_t bgStyle, int32_t cyCaption,
                        int32_t cxFrame, int32_t cyFrame, int32_t capLeft, uint32_t skinFlags);
// The same install as the Ex form, but without the separate border and title colours.
int InstallFerralSkin(uint32_t bkColor, int32_t bgStyle, int32_t cyCaption, int32_t cxFrame, int32_t cyFrame,
                      int32_t capLeft, uint32_t skinFlags);
int UninstallFerralSkin();
int InitFerralSkin(uint32_t bkColor, uint32_t bdColor, uint32_t titleColor, int32_t bgStyle, void* mainFrame,
                   void* mdiClient);
int SetBkImg(const char16_t* theme, int32_t crKey, uint32_t bkColor, int32_t leftTop, int32_t rightTop,
             int32_t leftBottom, int32_t rightBottom);
// `titles`, `ids` and `enabled` are read side by side for `count` items; the plain form below
// passes titles only.
int ShowNavigationBarEx(int32_t left, int32_t top, int count, const char16_t* const* titles, const int32_t* ids,
                        const int32_t* enabled);
int ShowNavigationBar(int32_t left, int32_t top, int count, const char16_t* const* titles);
// `files`, `widths`, `ids` and `halfHeights` run parallel to `titles`.
int ShowSubBarEx(int count, const char16_t* const* titles, const char16_t* const* files, const int32_t* widths,
                 const int32_t* ids, const int32_t* halfHeights);
int ShowSubBar(int count, const char16_t* const* titles, const char16_t* const* files, const int32_t* widths);
int EnableSubBar(int index, int enabled);
int ShowMenuBar(void* menu);
int ShowLeftBarEx(int count, const char16_t* const* titles, const int32_t* ids, const int32_t* enabled);
int ShowLeftBar(int count, const char16_t* const* titles);
int ShowRightBarEx(int count, const char16_t* const* titles, const int32_t* ids, const int32_t* enabled);
int ShowRightBar(int count, const char16_t* const* titles);
int ShowLeftDefaultBar(int index, int post);
int PreTransMessage(void* event);
int ShowAdsInfo(int mode, const char16_t* title, const char16_t* text, const char16_t* link);
int InstallMouseHook(void* window);
int UninstallMouseHook();
}
