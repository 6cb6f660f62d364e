/*
 * Binds the terminal to an optional skin plug-in and feeds it the settings held in Skin.ini.
 * SkinInstall loads the shared library when its file exists and no library is loaded yet. Every
 * other wrapper looks up an export by name through Export, and does nothing or returns 0 when the
 * library or the export is missing. The Read functions turn the comma lists of the ini's bar
 * sections into UTF-16 titles and integer arrays, and the count handed to the plug-in never
 * exceeds the shortest array. Colours and themes are read from and written back to the same file.
 */
#include "app/skin.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <sstream>

#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/trustedfile.h"

namespace {

// The plug-in, loaded once for the process (it hooks the application's windows).
void* g_library = nullptr;
// Holds the index last passed to SkinShowLeftDefaultBar. It is -1 until the first call and is
// recorded even when the plug-in is missing.
int g_leftDefaultBar = -1;

template <typename Fn>
Fn Export(const char* name) {
  // A null function comes back when no library is loaded or the name is not exported; dlsym's
  // result is cast to the caller's signature.
  if (!g_library) return nullptr;
  return reinterpret_cast<Fn>(::dlsym(g_library, name));
}

// Comma-separated items, empty ones skipped; at most max items of at most cut bytes of text.
std::vector<std::string> ReadList(const zv::ProfileFile& ini, const std::string& section, const char* key,
                                  size_t room, size_t max) {
  std::string text = ini.GetString(section, key);
  // The text is cut to room bytes before it is split, so an item that crosses the cut is kept in
  // shortened form.
  if (text.size() > room) text.resize(room);
  std::vector<std::string> items;
  std::stringstream in(text);
  std::string item;
  // Empty items between consecutive commas do not count toward max: "1,,2" yields two items.
  while (items.size() < max && std::getline(in, item, ','))
    if (!item.empty()) items.push_back(item);
  return items;
}

std::vector<int32_t> ReadInts(const zv::ProfileFile& ini, const std::string& section, const char* key,
                              size_t room, size_t max) {
  std::vector<int32_t> out;
  // atoi turns an item that is not a number into 0 rather than dropping it, so positions stay
  // aligned with the other lists.
  for (const std::string& s : ReadList(ini, section, key, room, max)) out.push_back(std::atoi(s.c_str()));
  return out;
}

// " " stands for an empty entry; titles are cut to `chars` UTF-16 units.
std::vector<std::u16string> ReadTexts(const zv::ProfileFile& ini, const std::string& section, const char* key,
                                      size_t room, size_t max, size_t chars) {
  std::vector<std::u16string> out;
  for (const std::string& s : ReadList(ini, section, key, room, max)) {
    // Each title passes through AnsiToWide and is then cut to chars units; a lone space gives an
    // empty title that still holds its place.
    std::u16string w = s == " " ? std::u16string() : AnsiToWide(s);
    if (w.size() > chars) w.resize(chars);
    out.push_back(std::move(w));
  }
  return out;
}

int Smallest(int count, std::initializer_list<size_t> sizes) {
  // The result is the smallest of count and the sizes, never below zero: BtCount 12 with ten
  // titles gives 10, and a negative BtCount gives 0.
  for (size_t s : sizes) count = std::min<int>(count, static_cast<int>(s));
  return std::max(count, 0);
}

void WriteColor(zv::ProfileFile& ini, const char* key, int64_t value) {
  char text[16];
  // Prints six hex digits after 0x, such as 0x333333; larger values print more digits.
  std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(value));
  ini.WriteString("Skin", key, text);
}

}  // namespace

std::u16string AnsiToWide(const std::string& gbk) {
  // GBK is converted to UTF-8 first, then each UTF-8 sequence is decoded into one code point
  // according to its lead byte.
  const std::string utf8 = zv::GbkToUtf8(gbk);
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = utf8[i];
    char32_t cp;
    size_t n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c >> 5) == 6) cp = c & 0x1f, n = 2;
    else if ((c >> 4) == 14) cp = c & 0x0f, n = 3;
    else cp = c & 0x07, n = 4;
    // Continuation bytes past the end of the text are not read, but the sequence is still counted
    // as n bytes long.
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3f);
    i += n;
    // A code point above U+FFFF becomes a surrogate pair: U+20000 gives 0x10000 after the
    // subtraction, hence 0xD840 and 0xDC00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string SkinIniPath() { return zv::StorePath("plugin\\Skin.ini"); }

SkinBar ReadSkinSubBar(int bar, bool show) {
  zv::ProfileFile ini(SkinIniPath());
  const std::string section = "SubBar_" + std::to_string(bar);
  SkinBar b;
  b.titles = ReadTexts(ini, section, "BtTitle", 2999, 40, 29);
  b.files = ReadTexts(ini, section, "BtFile", 2999, 40, 29);
  b.widths = ReadInts(ini, section, "BtWidth", 2999, 40);
  b.ids = ReadInts(ini, section, "BtId", 2999, 40);
  b.halfHeights = ReadInts(ini, section, "BtHalfHeight", 2999, 40);
  // When show is false the lists are still read, but count is 0, so the plug-in gets no buttons.
  b.count = show ? Smallest(ini.GetInt(section, "BtCount", 0), {b.titles.size(), b.files.size(), b.widths.size(),
                                                                b.ids.size(), b.halfHeights.size()})
                 : 0;
  return b;
}

SkinBar ReadSkinSideBar(const char* section, bool show) {
  zv::ProfileFile ini(SkinIniPath());
  SkinBar b;
  b.titles = ReadTexts(ini, section, "BtTitle", 2999, 30, 29);
  b.ids = ReadInts(ini, section, "BtId", 2999, 30);
  b.enabled = ReadInts(ini, section, "BtEnable", 2999, 30);
  b.count = show ? Smallest(ini.GetInt(section, "BtCount", 0), {b.titles.size(), b.ids.size(), b.enabled.size()}) : 0;
  return b;
}

SkinBar ReadSkinNavigationBar(bool show) {
  zv::ProfileFile ini(SkinIniPath());
  SkinBar b;
  b.left = ini.GetInt("NavigationBar", "BtLeft", 0);
  b.top = ini.GetInt("NavigationBar", "BtTop", 0);
  // Two pages the terminal does not offer leave their titles out; ids keep their positions.
  for (const std::string& s : ReadList(ini, "NavigationBar", "BtTitle", 259, 1000)) {
    // Skipped titles do not count toward the twenty, and the comparison is made on the file's GBK
    // bytes.
    if (s == zv::Utf8ToGbk("个股全景") || s == zv::Utf8ToGbk("资金流向")) continue;
    if (b.titles.size() == 20) break;
    std::u16string w = AnsiToWide(s);
    if (w.size() > 9) w.resize(9);
    b.titles.push_back(std::move(w));
  }
  b.ids = ReadInts(ini, "NavigationBar", "BtId", 259, 20);
  b.enabled = ReadInts(ini, "NavigationBar", "BtEnable", 259, 20);
  b.count = show ? Smallest(ini.GetInt("NavigationBar", "BtCount", 0), {b.titles.size(), b.ids.size(), b.enabled.size()})
                 : 0;
  return b;
}

namespace {

// The pointers borrow the strings' buffers, so the texts must outlive the plug-in call; each
// caller keeps them alive for that call.
std::vector<const char16_t*> Pointers(const std::vector<std::u16string>& texts) {
  std::vector<const char16_t*> out;
  for (const auto& t : texts) out.push_back(t.c_str());
  return out;
}

void ShowBar(const char* exportName, const SkinBar& b) {
  using Fn = void (*)(int, const char16_t* const*, const int32_t*, const int32_t*);
  if (auto fn = Export<Fn>(exportName)) {
    auto titles = Pointers(b.titles);
    fn(b.count, titles.data(), b.ids.data(), b.enabled.data());
  }
}

}  // namespace

SkinColors ReadSkinColors() {
  zv::ProfileFile ini(SkinIniPath());
  SkinColors c;
  c.bk = static_cast<uint32_t>(ini.GetInt("Skin", "bkColor", 0x333333));
  c.bd = static_cast<uint32_t>(ini.GetInt("Skin", "bdColor", 0x333333));
  c.title = static_cast<uint32_t>(ini.GetInt("Skin", "titleColor", 0));
  c.bgStyle = ini.GetInt("Skin", "bgStyle", 0);
  return c;
}

bool SkinLibraryLoaded() { return g_library != nullptr; }
// Only the pointer is cleared. Afterwards Export finds no library and every wrapper does nothing
// until SkinInstall loads the library again.
void SkinForgetLibrary() { g_library = nullptr; }

void SkinInstall() {
  zv::ProfileFile ini(SkinIniPath());
  const SkinColors c = ReadSkinColors();
  if (!g_library) {
    // The library runs inside the terminal: one another user could have put there or changed is
    // not loaded, and the terminal runs unskinned.
    const std::string lib = zv::StorePath("plugin\\libFerralSkin.so");
    std::string why;
    struct stat st {};
    // Loading is tried only when the file exists. When OpenTrustedLibrary fails, the failure is
    // logged and g_library stays null, so a later SkinInstall tries again.
    if (::stat(lib.c_str(), &st) == 0) {
      g_library = zv::OpenTrustedLibrary(lib, RTLD_NOW | RTLD_LOCAL, &why);
      if (!g_library) zv::WriteLog("skin plug-in not loaded (" + why + "): " + lib);
    }
  }
  using Fn = int (*)(uint32_t, uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t);
  // Without the export nothing is installed; the colours passed in were read before the library
  // was loaded.
  if (auto fn = Export<Fn>("InstallFerralSkinEx"))
    fn(c.bk, c.bd, c.title, c.bgStyle, ini.GetInt("Skin", "CYCAPTION", 40),
       ini.GetInt("Skin", "CXFRAME", 6), ini.GetInt("Skin", "CYFRAME", 6), ini.GetInt("Skin", "CapLeft", 0),
       0x88000000u);
}

void SkinUninstall() {
  if (auto fn = Export<void (*)()>("UninstallFerralSkin")) fn();
}

void SkinSaveColors(void* frame, void* mdiClient, int64_t bk, int64_t bd, int64_t title, int64_t bgStyle,
                    SkinColors& colours) {
  zv::ProfileFile ini(SkinIniPath());
  bool dirty = false;
  auto take = [&](const char* key, int64_t& value, int def) {
    // A value of -1 means keep: the stored value, or the default, is read back, put into colours
    // and passed to the plug-in. Any other value is written in hex, marks the file for saving and
    // goes to the plug-in, but it is not copied into colours.
    if (value == -1) {
      value = ini.GetInt("Skin", key, def);
      return false;
    }
    WriteColor(ini, key, value);
    dirty = true;
    return true;
  };
  // Writing a new background colour also clears the stored theme.
  if (take("bkColor", bk, 10)) ini.WriteString("Skin", "theme", "");
  else colours.bk = static_cast<uint32_t>(bk);
  if (!take("bdColor", bd, 0)) colours.bd = static_cast<uint32_t>(bd);
  if (!take("titleColor", title, 0)) colours.title = static_cast<uint32_t>(title);
  if (!take("bgStyle", bgStyle, 0)) colours.bgStyle = static_cast<int32_t>(bgStyle);
  // The file is saved only when at least one value was written.
  if (dirty) ini.Save();
  using Fn = void (*)(uint32_t, uint32_t, uint32_t, int32_t, void*, void*);
  if (auto fn = Export<Fn>("InitFerralSkin"))
    fn(static_cast<uint32_t>(bk), static_cast<uint32_t>(bd), static_cast<uint32_t>(title),
       static_cast<int32_t>(bgStyle), frame, mdiClient);
}

void SkinSetBkImg(int themeCommand, SkinColors& colours) {
  zv::ProfileFile ini(SkinIniPath());
  std::string section;
  if (themeCommand >= ID_SKIN_THEME_FIRST && themeCommand <= ID_SKIN_THEME_LAST) {
    // The first theme command maps to Theme_3, the next to Theme_4 and so on, and the chosen
    // section is remembered under Skin/theme.
    section = "Theme_" + std::to_string(themeCommand - ID_SKIN_THEME_FIRST + 3);
    ini.WriteString("Skin", "theme", section);
    ini.Save();
  } else if (themeCommand == 0) {
    // Command 0 re-applies the remembered theme. Any other command, or no remembered theme,
    // returns without change.
    section = ini.GetString("Skin", "theme");
  }
  if (section.empty()) return;
  // The theme's background colour goes into colours even when the theme has no image file.
  colours.bk = static_cast<uint32_t>(ini.GetInt(section, "bgColor", 0));
  const std::string file = ini.GetString(section, "ImgFile");
  if (file.empty()) return;
  using Fn = void (*)(const char16_t*, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t);
  if (auto fn = Export<Fn>("SetBkImg"))
    fn(AnsiToWide(file).c_str(), ini.GetInt(section, "crKey", 0), colours.bk, ini.GetInt(section, "left_top", 0),
       ini.GetInt(section, "right_top", 0), ini.GetInt(section, "left_bottom", 0),
       ini.GetInt(section, "right_bottom", 0));
}

void SkinShowNavigationBar(int show) {
  using Fn = void (*)(int32_t, int32_t, int, const char16_t* const*, const int32_t*, const int32_t*);
  auto fn = Export<Fn>("ShowNavigationBarEx");
  if (!fn) return;
  // A show of 0 still calls the plug-in, with a count of 0.
  const SkinBar b = ReadSkinNavigationBar(show != 0);
  auto titles = Pointers(b.titles);
  fn(b.left, b.top, b.count, titles.data(), b.ids.data(), b.enabled.data());
}

void SkinShowSubBar(int show, int bar) {
  using Fn = void (*)(int, const char16_t* const*, const char16_t* const*, const int32_t*, const int32_t*,
                      const int32_t*);
  auto fn = Export<Fn>("ShowSubBarEx");
  if (!fn) return;
  const SkinBar b = ReadSkinSubBar(bar, show != 0);
  auto titles = Pointers(b.titles);
  auto files = Pointers(b.files);
  fn(b.count, titles.data(), files.data(), b.widths.data(), b.ids.data(), b.halfHeights.data());
}

void SkinShowLeftBar(int show) {
  // Without a loaded library the ini is not read at all.
  if (g_library) ShowBar("ShowLeftBarEx", ReadSkinSideBar("LeftBar", show != 0));
}

void SkinShowRightBar(int show) {
  if (g_library) ShowBar("ShowRightBarEx", ReadSkinSideBar("RightBar", show != 0));
}

void SkinEnableSubBar(int index, int enabled) {
  if (auto fn = Export<void (*)(int, int)>("EnableSubBar")) fn(index, enabled);
}

int SkinShowMenuBar(void* menu) {
  auto fn = Export<int (*)(void*)>("ShowMenuBar");
  return fn ? fn(menu) : 0;
}

int SkinShowLeftDefaultBar(int index, int post) {
  // The index is recorded before the plug-in call, whether or not the export exists.
  g_leftDefaultBar = index;
  auto fn = Export<int (*)(int, int)>("ShowLeftDefaultBar");
  return fn ? fn(index, post) : 0;
}

int SkinLeftDefaultBar() { return g_leftDefaultBar; }

int SkinPreTransMessage(void* message) {
  auto fn = Export<int (*)(void*)>("PreTransMessage");
  return fn ? fn(message) : 0;
}

bool SkinShowAdsInfo(int mode, const char* title, const char* text, const char* link) {
  using Fn = void (*)(int, const char16_t*, const char16_t*, const char16_t*);
  auto fn = Export<Fn>("ShowAdsInfo");
  if (!fn) return false;
  std::u16string t = title ? AnsiToWide(title) : u"", x = text ? AnsiToWide(text) : u"", l = link ? AnsiToWide(link) : u"";
  // A null argument reaches the plug-in as null rather than as an empty string; false means only
  // that the export is missing.
  fn(mode, title ? t.c_str() : nullptr, text ? x.c_str() : nullptr, link ? l.c_str() : nullptr);
  return true;
}
