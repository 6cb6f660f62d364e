/*
 * Decides which announced data files are new, fetches and checks them, and applies them to the
 * stores. Prepare makes a Job for each entry whose version differs from the one in system.ini;
 * Fetch checks the origin, downloads, checks the layout and writes a financial block to a private
 * file; Apply gives ex-rights items to CStockDataCompute or the file path to the import callback.
 * The Job carries all state from Prepare through Fetch to Apply, which must run in that order.
 */
#include "net/datanotice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "datastore/quotes/stockcompute.h"
#include "datastore/records.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// An 8-byte header, then 20-byte ex-rights items or 166-byte financial records.
constexpr size_t kHead = 8;
constexpr size_t kChuquanItem = 20;
constexpr size_t kCaiwuRecord = 166;

std::string SystemIni() { return zv::StorePath("cfg\\system.ini"); }

bool IsDigits(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

// The folder incoming data files wait in: the owner's only.
std::string PrivateFolder() {
  std::string dir = zv::StorePath("cfg\\incoming\\");
  if (!zv::MakeDirs(dir)) return {};
  // The mode is set even on an existing folder; failing here makes KeepBlock fail.
  if (::chmod(dir.c_str(), 0700) != 0) return {};
  return dir;
}

// The block in a new file of the private folder; older kept blocks go.
std::string KeepBlock(const std::string& block) {
  std::string dir = PrivateFolder();
  if (dir.empty()) return {};
  std::string name = dir + "cwsj-XXXXXX.fin";
  // mkstemps creates the file exclusively, filling the six X's and keeping the 4-byte ".fin"
  // suffix.
  int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return {};
  size_t done = 0;
  // write may take fewer bytes than asked, so it loops; an error or zero write stops it and the
  // length check below fails.
  while (done < block.size()) {
    ssize_t n = ::write(fd, block.data() + done, block.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // fsync comes before close so the whole block is on disk for the import; any failure removes the
  // partial file.
  bool ok = done == block.size() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(name.c_str());
    return {};
  }
  std::error_code ec;
  // Only after the new file is complete are the other cwsj- files removed, so at most one waits;
  // errors here are ignored.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string p = e.path().string();
    if (p != name && e.path().filename().string().rfind("cwsj-", 0) == 0) std::filesystem::remove(e.path(), ec);
  }
  return name;
}

// The version as the profile gives it back once recorded: a value wholly in quotes loses them,
// so it is compared in that form or it would be new at every login.
std::string AsReadBack(const std::string& version) {
  zv::ProfileFile p;
  // When the profile cannot hold the value, the text is compared as given.
  if (!p.WriteString("PLIMO", "v", version)) return version;
  return p.GetString("PLIMO", "v");
}

}  // namespace

bool IsNewDataVersion(const std::string& version, const std::string& key) {
  // Ten characters or fewer is never new; an 11-character "ABCDEFGHIJK" with no stored key reads
  // the default "0" and is new.
  if (version.size() <= 10) return false;
  // The text is stored as a profile value: a control byte would cut or break its line, and blanks
  // at either end are not read back, so such a version would count as new at every login.
  for (unsigned char c : version)
    if (c < 0x20 || c == 0x7F) return false;
  if (version.front() == ' ' || version.back() == ' ') return false;
  std::string stored = zv::GetPrivateProfileString("PLIMO", key, "0", SystemIni());
  return stored == "0" || stored != AsReadBack(version);
}

void RecordDataVersion(const std::string& version, const std::string& key) {
  // Creates cfg/ so the profile has a folder to be written in.
  zv::MakeDirs(zv::StorePath("cfg/"));
  zv::WritePrivateProfileString("PLIMO", key, version, SystemIni());
}

bool CheckChuquanBlock(const std::string& block) {
  if (block.size() < kHead + kChuquanItem) return false;
  // Bytes short of a whole item are ignored: 50 bytes give (50-8)/20 = 2 items.
  size_t n = (block.size() - kHead) / kChuquanItem;
  int heads = 0;
  for (size_t i = 0; i < n; ++i) {
    ChuquanPacketItem it;
    std::memcpy(&it, block.data() + kHead + i * kChuquanItem, sizeof it);
    // Items not starting with -1 are not checked; a single bad head rejects the whole block.
    if (it.head.marker != -1) continue;
    if (it.head.market != MARKET_SH && it.head.market != MARKET_SZ) return false;
    size_t len = ::strnlen(it.head.code, sizeof it.head.code);
    if (len < 4 || len > 6) return false;
    ++heads;
  }
  return heads > 0;
}

bool CheckCaiwuBlock(const std::string& block) {
  // Only whole records fit: 340 bytes give 332 = 2 × 166; 341 is refused.
  if (block.size() < kHead + kCaiwuRecord || (block.size() - kHead) % kCaiwuRecord != 0) return false;
  for (size_t off = kHead; off < block.size(); off += kCaiwuRecord)
    if (!IsDigits(block.data() + off + 4, 6)) return false;
  return true;
}

bool ApplyChuquanData(CStockDataCompute& compute, const std::string& block) {
  if (block.size() < kHead) return false;
  size_t n = (block.size() - kHead) / kChuquanItem;
  size_t first = 0;
  // With 5 items and the first head at index 1, items 1 to 4 go: count 4, 80 bytes from offset 28.
  for (; first < n; ++first) {
    int32_t marker;
    std::memcpy(&marker, block.data() + kHead + first * kChuquanItem, 4);
    if (marker == -1) break;
  }
  // A block without any head counts as applied with nothing done.
  if (first == n) return true;
  int count = static_cast<int>(n - first);
  size_t bytes = static_cast<size_t>(count) * kChuquanItem;
  // Success only when the compute took every item.
  return compute.UpdateChuquanData(block.data() + kHead + first * kChuquanItem, count, bytes) == count;
}

std::vector<CDataNoticeHandler::Job> CDataNoticeHandler::Prepare(const DataFileNotice& notice) const {
  static const char* const kKeys[2] = {"power", "fin"};
  std::vector<Job> jobs;
  for (int i = 0; i < 2; ++i) {
    const DataFileEntry& e = notice.entries[i];
    Job j;
    j.entry = i;
    j.key = kKeys[i];
    j.version = zv::net::FieldText(e.version, sizeof e.version);
    j.url = zv::net::FieldText(e.url, sizeof e.url);
    // Entries that are not new make no job, so kNotNew never appears in Handle's result.
    if (IsNewDataVersion(j.version, j.key)) jobs.push_back(std::move(j));
  }
  return jobs;
}

void CDataNoticeHandler::Fetch(Job& job) const {
  // The origin is checked before any request; with no web base set every URL is refused.
  if (!SameOrigin(job.url, m_base)) {
    job.result = kRefused;
    zv::WriteLog("data file refused: not on the web server " + PathForLog(job.url));
    return;
  }
  if (m_web.HttpGet(job.url, job.block, kDataFileRoom) < 0) {
    job.result = kFetchFailed;
    return;
  }
  // Entry 0 is checked as ex-rights, any other entry as financial.
  bool fits = job.entry == 0 ? CheckChuquanBlock(job.block) : CheckCaiwuBlock(job.block);
  if (!fits) {
    job.result = kBadFormat;
    zv::WriteLog("data file refused: unexpected layout " + PathForLog(job.url));
    job.block.clear();
    return;
  }
  job.result = kKept;
  // Only the financial block goes to disk, for the import's path; the ex-rights block stays in
  // memory for Apply.
  if (job.entry == 1) {
    job.keptPath = KeepBlock(job.block);
    if (job.keptPath.empty()) job.result = kApplyFailed;
  }
}

void CDataNoticeHandler::Apply(Job& job) {
  // Results other than kKept, Fetch's failures among them, pass through unchanged.
  if (job.result != kKept) return;
  bool applied = false;
  if (job.entry == 0) {
    applied = ApplyChuquanData(m_compute, job.block);
    if (!applied) job.result = kApplyFailed;
  } else if (m_import) {
    applied = m_import(job.keptPath);
    if (!applied) job.result = kApplyFailed;
  }
  if (applied) {
    job.result = kApplied;
    RecordDataVersion(job.version, job.key);
  }
  // The block is freed on every path past the check; keptPath stays.
  job.block.clear();
}

std::vector<CDataNoticeHandler::Job> CDataNoticeHandler::Handle(const DataFileNotice& notice) {
  std::vector<Job> jobs = Prepare(notice);
  for (Job& j : jobs) {
    Fetch(j);
    Apply(j);
  }
  return jobs;
}

const char* CDataNoticeHandler::ResultName(Result r) {
  switch (r) {
    case kNotNew: return "not-new";
    case kRefused: return "refused";
    case kFetchFailed: return "fetch-failed";
    case kBadFormat: return "bad-format";
    case kApplied: return "applied";
    case kKept: return "kept";
    case kApplyFailed: return "apply-failed";
  }
  // Values outside the enum give "?".
  return "?";
}
