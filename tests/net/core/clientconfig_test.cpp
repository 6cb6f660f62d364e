// The cipher plug-in, the enciphered client configuration and the connection record.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "net/cipherlib.h"
#include "net/connconfig.h"
#include "net/encryptedlinefile.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "support/hexbytes.h"
#include "support/tempdir.h"
#include "../../datastore/prompt_recorder.h"

namespace {

// The cipher library that is built, and a build of it lacking the DecryptNoUrl export.
const std::string kPlugin = ZORVAN_BINARY_DIR "/plugin/libEncrypt.so";
const std::string kPluginNoDecrypt = ZORVAN_BINARY_DIR "/testplugins/libEncryptNoDecrypt.so";

// A data root whose plugin folder holds the given library (none for "").
class ConfigRoot : public zvtest::TempRoot {
 public:
  // Links plugin/libEncrypt.so under the temporary root to the given library; an empty name leaves
  // no plugin folder at all.
  explicit ConfigRoot(const std::string& plugin = kPlugin) {
    if (plugin.empty()) return;
    std::filesystem::create_directories(file("plugin"));
    std::filesystem::create_symlink(plugin, file("plugin/libEncrypt.so"));
  }
  std::string Bytes(const std::string& rel) const {
    std::string b;
    zv::ReadWholeFile(file(rel), b);
    return b;
  }
};

TEST(CipherPlugin, LinesRoundTripWithoutNulAtTheirLength) {
  ConfigRoot root;
  CCipherLibrary cipher;
  // Every round trip below needs both directions bound.
  ASSERT_TRUE(cipher.CanEncrypt() && cipher.CanDecrypt());
  std::string all;
  // Bytes 1 to 255; NUL is left out of every input line.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const std::string lines[] = {"server=http://127.0.0.1:8090/qernwalz", "tname=\xD6\xA4\xC8\xAF", all,
                               std::string(999, '\xFF'), "x"};
  for (const std::string& line : lines) {
    std::string enc, back;
    ASSERT_TRUE(cipher.EncryptNoUrl(line, enc));
    // The cipher keeps the length, puts no NUL in its output and changes the text.
    EXPECT_EQ(enc.size(), line.size());
    EXPECT_EQ(enc.find('\0'), std::string::npos);
    EXPECT_NE(enc, line);
    ASSERT_TRUE(cipher.DecryptNoUrl(enc, back));
    EXPECT_EQ(back, line);
  }
}

// The plug-in answers in one buffer of its own: callers on several threads each get their own answer.
TEST(CipherPlugin, CallersOnSeveralThreadsEachGetTheirOwnAnswer) {
  ConfigRoot root;
  CCipherLibrary cipher;
  ASSERT_TRUE(cipher.CanEncrypt() && cipher.CanDecrypt());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Four threads, with lines of 5 + 100 + 40t characters (105 to 225). Each makes 3000 round
  // trips, and any failure or mismatch is counted.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&cipher, &wrong, t] {
      const std::string line = "line=" + std::string(static_cast<size_t>(100 + 40 * t), static_cast<char>('a' + t));
      for (int i = 0; i < 3000; ++i) {
        std::string enc, back;
        if (!cipher.EncryptNoUrl(line, enc) || !cipher.DecryptNoUrl(enc, back) || back != line) ++wrong;
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(CipherPlugin, TokenEncipheringIsQuerySafeAndNeedsThePlugin) {
  {
    ConfigRoot root;
    std::string out;
    ASSERT_TRUE(EncryptByPlugin("user|127.0.0.1|1765700000|BFEBFBFF000906EA", out));
    // The token of 42 bytes comes back as 84 upper-case hex digits, two per byte, so it needs no
    // escaping in a query.
    EXPECT_EQ(out.size(), 2 * std::string("user|127.0.0.1|1765700000|BFEBFBFF000906EA").size());
    EXPECT_EQ(out.find_first_not_of("0123456789ABCDEF"), std::string::npos) << out;
  }
}

TEST(CipherPlugin, MissingPluginLeavesEveryFunctionUnbound) {
  // No plugin folder, so nothing can be loaded.
  ConfigRoot root("");
  CCipherLibrary cipher;
  EXPECT_FALSE(cipher.Loaded());
  // Starts non-empty to show that the failed calls below clear it.
  std::string out = "stale";
  EXPECT_FALSE(cipher.EncryptNoUrl("a=b", out));
  EXPECT_FALSE(cipher.DecryptNoUrl("a=b", out));
  EXPECT_FALSE(EncryptByPlugin("token", out));
  // A second call fails the same way.
  EXPECT_FALSE(EncryptByPlugin("token", out));
  EXPECT_TRUE(out.empty());
}

// The plug-in runs inside the terminal: a library, or a folder it lies in, that another user may
// write is not loaded (the updater's owner and mode test), whether named directly or through a link.
TEST(CipherPlugin, LibraryOthersMayWriteIsNotLoaded) {
  namespace fs = std::filesystem;
  // Modes of the plugin folder, of the library file and of the "elsewhere" folder. link says
  // whether plugin/libEncrypt.so is a symlink to a copy kept in elsewhere.
  const struct {
    const char* what;
    fs::perms plugin, file, real;
    bool link, loads;
  } cases[] = {
      {"closed copy", fs::perms(0755), fs::perms(0755), fs::perms(0755), false, true},
      {"closed link", fs::perms(0755), fs::perms(0755), fs::perms(0755), true, true},
      {"plugin folder writable by all", fs::perms(0777), fs::perms(0755), fs::perms(0755), false, false},
      {"plugin folder writable by the group", fs::perms(0775), fs::perms(0755), fs::perms(0755), false, false},
      {"library writable by all", fs::perms(0755), fs::perms(0757), fs::perms(0755), false, false},
      {"linked library writable by the group", fs::perms(0755), fs::perms(0775), fs::perms(0755), true, false},
      {"linked library in a folder writable by all", fs::perms(0755), fs::perms(0755), fs::perms(0777), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigRoot root("");
    fs::create_directories(root.file("plugin"));
    fs::create_directories(root.file("elsewhere"));
    // The copy lies in plugin itself or, for a link, in elsewhere.
    const std::string real = root.file(c.link ? "elsewhere/libEncrypt.so" : "plugin/libEncrypt.so");
    fs::copy_file(kPlugin, real);
    if (c.link) fs::create_symlink(real, root.file("plugin/libEncrypt.so"));
    // Modes are set only after the copy and the link exist.
    fs::permissions(real, c.file);
    fs::permissions(root.file("elsewhere"), c.real);
    fs::permissions(root.file("plugin"), c.plugin);
    CCipherLibrary cipher;
    EXPECT_EQ(cipher.Loaded(), c.loads);
    std::string out;
    // EncryptByPlugin succeeds exactly when the library was loaded.
    EXPECT_EQ(EncryptByPlugin("token", out), c.loads);
  }
}

// A link is followed one name at a time: each folder on its way must be closed to others, not just
// the folder the library ends up in (another user could swap "inner" inside "open").
TEST(CipherPlugin, LinkThroughAFolderOthersMayWriteIsNotLoaded) {
  namespace fs = std::filesystem;
  // target is the link text, relative from the plugin folder; an empty target means the absolute
  // path built below. open is the mode of the folder the link passes through.
  const struct {
    const char* what;
    const char* target;
    fs::perms open;
    bool loads;
  } cases[] = {
      {"closed way", "../open/inner/libEncrypt.so", fs::perms(0755), true},
      {"absolute link, closed way", "", fs::perms(0755), true},
      {"way through a folder writable by all", "../open/inner/libEncrypt.so", fs::perms(0777), false},
      {"absolute link through a folder writable by the group", "", fs::perms(0775), false},
      {"way through a sticky folder writable by all", "../open/inner/libEncrypt.so", fs::perms(01777), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigRoot root("");
    fs::create_directories(root.file("plugin"));
    fs::create_directories(root.file("open/inner"));
    fs::copy_file(kPlugin, root.file("open/inner/libEncrypt.so"));
    const std::string target = *c.target ? std::string(c.target) : root.file("open/inner/libEncrypt.so");
    fs::create_symlink(target, root.file("plugin/libEncrypt.so"));
    fs::permissions(root.file("open"), c.open);
    CCipherLibrary cipher;
    EXPECT_EQ(cipher.Loaded(), c.loads);
    // Put back to 0755 before the case's root goes out of scope.
    fs::permissions(root.file("open"), fs::perms(0755));
  }
}

TEST(MachineId, StableEightBytes) {
  uint8_t a[8], b[8];
  // The call reports 8 bytes written, and two calls give the same bytes.
  EXPECT_EQ(GetMachineId(a), 8);
  EXPECT_EQ(GetMachineId(b), 8);
  EXPECT_EQ(std::memcmp(a, b, 8), 0);
}

// A configuration as the maintenance command writes it: keys, then the sections.
std::vector<std::string> SampleLines() {
  // The key lines come first. The server line after <toolbar> belongs to a section and is not read
  // as a key.
  return {"version=7", "server=http://a.test:8090/q", "bakserver=http://b.test:8090/q", "tname=Zorvan",
          "<menu>", "m1;1;", "<toolbar>", "server=http://late.test/", "t1;32986;1;a.bmp;0;", "<toolbar2>", "t2;-1;"};
}

TEST(EncryptedLineFile, RecordsOf255And256BytesCarryTheirHeadersAndReadBack) {
  ConfigRoot root;
  CCipherLibrary cipher;
  CEncryptedLineFile file(CEncryptedLineFile::DefaultPath(), cipher);
  // l255 is 2 + 253 = 255 bytes and l256 is 2 + 254 = 256; enciphering keeps those lengths.
  std::string l255 = "k=" + std::string(253, 'v'), l256 = "k=" + std::string(254, 'w');
  ASSERT_TRUE(file.WriteLines({l255, l256, ""}));
  std::string bytes = root.Bytes("cfg/ZorvanMnE.ini");
  // Each record is a 2-byte header followed by its enciphered bytes: 257 + 258 + 2 = 517.
  ASSERT_EQ(bytes.size(), 2 + 255 + 2 + 256 + 2u);
  // As written, the headers are FF FF for 255 bytes, 01 00 for 256 and FF 00 for the empty line,
  // at offsets 0, 257 (2 + 255) and 515 (257 + 2 + 256).
  EXPECT_EQ(bytes.substr(0, 2), zvtest::Hex("FF FF"));
  EXPECT_EQ(bytes.substr(257, 2), zvtest::Hex("01 00"));
  EXPECT_EQ(bytes.substr(515, 2), zvtest::Hex("FF 00"));
  ASSERT_TRUE(file.Open());
  std::string line;
  long start = 0, end = 0;
  ASSERT_TRUE(file.ReadLine(line, &start, &end));
  EXPECT_EQ(line, l255);
  EXPECT_EQ(start, 0);
  // start is the header's offset and end the record's last byte: 0 + 2 + 255 - 1 = 256.
  EXPECT_EQ(end, 256);
  ASSERT_TRUE(file.ReadLine(line, &start, &end));
  EXPECT_EQ(line, l256);
  EXPECT_EQ(start, 257);
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(file.ReadLine(line));
}

TEST(EncryptedLineFile, DamagedRecordsEndTheFile) {
  ConfigRoot root;
  CCipherLibrary cipher;
  std::string enc;
  cipher.EncryptNoUrl("a=1", enc);
  const std::string good = CEncryptedLineFile::Record(enc);
  struct Case {
    const char* name;
    std::string bytes;
    int lines;
  } cases[] = {
      {"length above 999", good + zvtest::Hex("03 E8") + std::string(1000, 'x'), 1},
      {"cut short", good + zvtest::Hex("FF 10") + "abc", 1},
      {"one byte left", good + zvtest::Hex("FF"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(zv::WriteFileAtomic(root.file("x.ini"), c.bytes.data(), c.bytes.size()));
    CEncryptedLineFile file(root.file("x.ini"), cipher);
    ASSERT_TRUE(file.Open());
    std::string line;
    int n = 0;
    while (file.ReadLine(line)) ++n;
    EXPECT_EQ(n, c.lines);
  }
}

TEST(EncryptedLineFile, SetValueReplacesOneRecordAndKeepsEveryOtherByte) {
  ConfigRoot root;
  CCipherLibrary cipher;
  CEncryptedLineFile file(CEncryptedLineFile::DefaultPath(), cipher);
  ASSERT_TRUE(file.WriteLines(SampleLines()));
  const std::string before = root.Bytes("cfg/ZorvanMnE.ini");
  // Record 1 ("server=...") starts after record 0 ("version=7": 2 + 9 bytes).
  const size_t start = 11, oldEnd = start + 2 + std::string("server=http://a.test:8090/q").size();
  ASSERT_TRUE(file.SetValue("server", "http://new.test:9000/zz"));
  const std::string after = root.Bytes("cfg/ZorvanMnE.ini");
  const std::string newLine = "server=http://new.test:9000/zz";
  EXPECT_EQ(after.substr(0, start), before.substr(0, start));
  // The bytes after the replaced record are the old ones, shifted by the difference in length.
  EXPECT_EQ(after.substr(start + 2 + newLine.size()), before.substr(oldEnd));
  ClientConfig cfg;
  ASSERT_TRUE(ReadClientConfig(CEncryptedLineFile::DefaultPath(), cipher, cfg));
  EXPECT_EQ(cfg.server, "http://new.test:9000/zz");
  EXPECT_EQ(cfg.bakServer, "http://b.test:8090/q");
  EXPECT_EQ(cfg.edition, 7);
  // server comes from the first server line, not the one after <toolbar>. The section lines begin
  // at <toolbar>, and the <menu> lines are not among them.
  EXPECT_EQ(cfg.sectionLines.front(), "<toolbar>");
}

TEST(EncryptedLineFile, SetValueRefusalsLeaveTheFileAlone) {
  ConfigRoot root;
  CCipherLibrary cipher;
  const std::string path = CEncryptedLineFile::DefaultPath();
  CEncryptedLineFile file(path, cipher);
  // The second line's key is written with a blank on each side.
  std::vector<std::string> noToolbar = {"server=x", " spaced =1", "tname=a"};
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string key, value;
  } cases[] = {
      {"key only after <toolbar>", SampleLines(), "t1;32986;1;a.bmp;0;", "1"},
      {"key the file lacks, no <toolbar>", noToolbar, "bakserver", "y"},
      {"a blank before = belongs to the key", noToolbar, "spaced", "2"},
      {"keys are case-sensitive", noToolbar, "Server", "y"},
      {"new line over 999 bytes", noToolbar, "server", std::string(993, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(file.WriteLines(c.lines));
    const std::string before = root.Bytes("cfg/ZorvanMnE.ini");
    EXPECT_FALSE(file.SetValue(c.key, c.value));
    EXPECT_EQ(root.Bytes("cfg/ZorvanMnE.ini"), before);
  }
  // With its trailing blank the key matches, so the change is accepted.
  EXPECT_TRUE(file.SetValue("spaced ", "2"));
  // 7 + 992 = 999 bytes, exactly at the limit.
  EXPECT_TRUE(file.SetValue("server", std::string(992, 'z')));  // 999 bytes enciphered
}

TEST(ClientConfigLoad, AcceptedServerBasesAreStoredAndEmptyOnesKept) {
  ConfigRoot root;
  CCipherLibrary cipher;
  ASSERT_TRUE(CEncryptedLineFile(CEncryptedLineFile::DefaultPath(), cipher)
                  .WriteLines({"server=http://a/", "bakserver=http://b/", "infoserver=http://i/", "<toolbar>"}));
  // No "bakinfoserver" line exists, so only the three others can be replaced.
  EXPECT_EQ(StoreServerBases(cipher, "http://na/", "", "http://ni/", "http://nbi/"), 2);
  ClientConfig cfg;
  ASSERT_TRUE(ReadClientConfig(CEncryptedLineFile::DefaultPath(), cipher, cfg));
  EXPECT_EQ(cfg.server, "http://na/");
  EXPECT_EQ(cfg.bakServer, "http://b/");
  EXPECT_EQ(cfg.infoServer, "http://ni/");
  EXPECT_EQ(cfg.bakInfoServer, "");
}

TEST(ClientConfigLoad, MissingPluginNameOrFileTellsTheUser) {
  struct Case {
    const char* name;
    std::string plugin;
    bool writeFile;
    bool ok;
  } cases[] = {
      {"all there", kPlugin, true, true},
      {"no plug-in", "", true, false},
      {"plug-in without DecryptNoUrl", kPluginNoDecrypt, true, false},
      {"no file", kPlugin, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    {
      // A first root with the plugin enciphers the sample lines; those bytes are copied into each
      // case's own root.
      ConfigRoot writer;
      CCipherLibrary cipher;
      CEncryptedLineFile(CEncryptedLineFile::DefaultPath(), cipher).WriteLines(SampleLines());
      bytes = writer.Bytes("cfg/ZorvanMnE.ini");
    }
    ConfigRoot root(c.plugin);
    if (c.writeFile) {
      zv::MakeDirs(root.file("cfg"));
      zv::WriteFileAtomic(root.file("cfg/ZorvanMnE.ini"), bytes.data(), bytes.size());
    }
    zvtest::PromptRecorder prompt;
    CCipherLibrary cipher;
    ClientConfig cfg;
    zv::Notices told;
    // LoadClientConfig only notes its messages. They reach the prompt when ShowNotices is called
    // below.
    EXPECT_EQ(LoadClientConfig(cipher, cfg, told), c.ok);
    EXPECT_TRUE(prompt.asked.empty()) << "the frame shows what the reading tells";
    zv::ShowNotices(told);
    if (c.ok) {
      EXPECT_TRUE(prompt.asked.empty());
      EXPECT_EQ(cfg.server, "http://a.test:8090/q");
    } else {
      ASSERT_EQ(prompt.asked.size(), 1u);
      EXPECT_EQ(prompt.asked[0], "\xC8\xB1\xC9\xD9\xC5\xE4\xD6\xC3\xD0\xC5\xCF\xA2\xA3\xAC\xC7\xEB\xC1\xAA\xCF\xB5\xBF\xCD"
                                 "\xB7\xFE\xB4\xA6\xC0\xED\xA1\xA3");
      // On failure the edition stays 2 and no server is set.
      EXPECT_EQ(cfg.edition, 2);
      EXPECT_TRUE(cfg.server.empty());
    }
  }
}

// A keyring stand-in; answering=false plays a desktop without one.
class FakeVault : public IPasswordVault {
 public:
  // With answering false, Store and Fetch fail and nothing is kept.
  explicit FakeVault(bool answering = true) : m_answering(answering) {}
  bool Store(const std::string& k, const std::string& p) override {
    if (m_answering) kept[k] = p;
    return m_answering;
  }
  bool Fetch(const std::string& k, std::string& p) override {
    auto it = kept.find(k);
    if (!m_answering || it == kept.end()) return false;
    p = it->second;
    return true;
  }
  // Erase works whether or not the vault answers.
  void Erase(const std::string& k) override { kept.erase(k); }
  std::map<std::string, std::string> kept;

 private:
  bool m_answering;
};

TEST(ConnConfigRecord, FieldsSitAtTheirOffsetsAndSavesKeepTheRest) {
  ConfigRoot root;
  FakeVault vault;
  ASSERT_EQ(SaveServer("quotes.test", 7709, &vault), 1);
  ASSERT_EQ(SaveUser("bob", &vault), 1);
  ProxyConfig p{};
  p.useProxy = 1;
  std::strcpy(p.host, "proxy.test");
  p.port = 1080;
  p.type = 3;
  ASSERT_EQ(CProxyConfig(&vault).Save(p), 1);
  // Saving a new user after the proxy must leave the proxy and server fields in place.
  ASSERT_EQ(SaveUser("alice", &vault), 1);
  const std::string b = root.Bytes("cfg/conCfg.dat");
  // The record is 408 bytes: host at 0, port at 64 as a little-endian int (7709 = 0x1E1D gives 1D
  // 1E 00 00), user at 68, useProxy at 200, proxy host at 204, proxy port at 268 (1080 = 0x438)
  // and type at 272.
  ASSERT_EQ(b.size(), 408u);
  EXPECT_EQ(b.substr(0, 12), std::string("quotes.test\0", 12));
  EXPECT_EQ(b.substr(64, 4), zvtest::Hex("1D 1E 00 00"));
  EXPECT_EQ(b.substr(68, 6), std::string("alice\0", 6));
  EXPECT_EQ(b.substr(200, 4), zvtest::Hex("01 00 00 00"));
  EXPECT_EQ(b.substr(204, 11), std::string("proxy.test\0", 11));
  EXPECT_EQ(b.substr(268, 8), zvtest::Hex("38 04 00 00 03 00 00 00"));
  ProxyConfig back{};
  // Reads back through a CProxyConfig built without a vault.
  ASSERT_EQ(CProxyConfig().Load(back), 1);
  EXPECT_EQ(back.port, 1080);
}

TEST(ConnConfigRecord, PasswordsNeverRestInTheFile) {
  ConfigRoot root;
  {
    FakeVault vault;
    bool remembered = false;
    // The password goes to the vault; the file keeps only the flag that one is saved.
    ASSERT_EQ(SavePassword("s3cret&=", &remembered, &vault), 1);
    EXPECT_TRUE(remembered);
    EXPECT_EQ(root.Bytes("cfg/conCfg.dat").find("s3cret"), std::string::npos);
    ConnConfig r;
    ASSERT_EQ(ReadConnConfig(r), 1);
    EXPECT_EQ(r.savePassword, 1);
    EXPECT_EQ(LoadSavedPassword(r, &vault), "s3cret&=");
    // An empty password clears the flag and erases the vault's entry.
    ASSERT_EQ(SavePassword("", &remembered, &vault), 1);
    ReadConnConfig(r);
    EXPECT_EQ(r.savePassword, 0);
    EXPECT_TRUE(vault.kept.empty());
  }
  // A vault that stores nothing: remembered is reset, the flag stays 0 and no password is loaded.
  FakeVault none(false);
  bool remembered = true;
  ASSERT_EQ(SavePassword("pw", &remembered, &none), 1);
  EXPECT_FALSE(remembered);
  ConnConfig r;
  ReadConnConfig(r);
  EXPECT_EQ(r.savePassword, 0);
  EXPECT_EQ(LoadSavedPassword(r, &none), "");
}

TEST(ConnConfigRecord, ClearTextOfAnOlderClientIsReadThenMovedToTheVault) {
  ConfigRoot root;
  // The whole ConnConfig is written raw, as an older client's file holding clear-text passwords.
  ConnConfig old{};
  std::strcpy(old.user, "bob");
  std::strcpy(old.password, "legacy-pw");
  old.savePassword = 1;
  std::strcpy(old.proxy.password, "proxy-pw");
  old.proxy.auth = 1;
  zv::MakeDirs(root.file("cfg"));
  ASSERT_TRUE(zv::WriteFileAtomic(root.file("cfg/conCfg.dat"), &old, sizeof old));
  ConnConfig r;
  ASSERT_EQ(ReadConnConfig(r), 1);
  // Without a vault, both passwords are read from the clear text.
  EXPECT_EQ(LoadSavedPassword(r), "legacy-pw");
  EXPECT_EQ(LoadProxyPassword(r.proxy), "proxy-pw");

  FakeVault vault;
  // The next save moves both passwords into the vault and leaves no clear text in the file.
  ASSERT_EQ(SaveServer("quotes.test", 7709, &vault), 1);
  const std::string b = root.Bytes("cfg/conCfg.dat");
  EXPECT_EQ(b.find("legacy-pw"), std::string::npos);
  EXPECT_EQ(b.find("proxy-pw"), std::string::npos);
  ASSERT_EQ(ReadConnConfig(r), 1);
  EXPECT_EQ(r.savePassword, 1);
  EXPECT_EQ(LoadSavedPassword(r, &vault), "legacy-pw");
  EXPECT_EQ(LoadProxyPassword(r.proxy, &vault), "proxy-pw");
}

TEST(ServerList, EntriesNeedThreePartsAndAPort) {
  // Only A and E are kept: B lacks a port, C has port 0 and D's port is not a number.
  auto list = ParseServerList("A#1.2.3.4#7709;B#host.test;C#5.6.7.8#0;D#9.9.9.9#x;E#10.0.0.1#7710;");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "A");
  EXPECT_EQ(list[0].address, "1.2.3.4");
  EXPECT_EQ(list[0].port, 7709);
  EXPECT_EQ(list[1].name, "E");
  EXPECT_EQ(list[1].port, 7710);
  EXPECT_TRUE(ParseServerList("").empty());
  // An 80-character name is cut to 63 characters.
  EXPECT_EQ(ParseServerList(std::string(80, 'n') + "#a#1")[0].name.size(), 63u);

  // Matches on address and port together and returns the entry's index.
  EXPECT_EQ(SelectSavedServer(list, "10.0.0.1", 7710), 1);
  EXPECT_EQ(SelectSavedServer(list, "10.0.0.1", 7709), 0);  // not in the list: the first
  EXPECT_EQ(SelectSavedServer({}, "x", 1), -1);
}

}  // namespace
