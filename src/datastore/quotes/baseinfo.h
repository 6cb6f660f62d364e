#pragma once
// The base-information store "cfg\company.dat": one record per security with its share
// capital, financial figures and ex-rights items, plus the import of the vendors' F10 texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datastore/records.h"
#include "platform/mappedfile.h"
#include "platform/notice.h"

class CBaseInfoData {
 public:
  static constexpr int32_t kMagic = 12345678;
  static constexpr int32_t kMagicOld = 55555555;
  static constexpr int32_t kStateOpen = 87654321;
  static constexpr int32_t kStateClosed = 12345678;
  static constexpr int32_t kInitialCapacity = 2000;
  static constexpr int32_t kGrowStep = 100;

  CBaseInfoData() = default;
  virtual ~CBaseInfoData();
  CBaseInfoData(const CBaseInfoData&) = delete;
  CBaseInfoData& operator=(const CBaseInfoData&) = delete;

  // folder is the data root the F10 paths hang from; empty means zv::DataRoot().
  int Open(const std::string& folder);
  void Close();
  bool IsOpen() const { return m_file.IsOpen(); }
  // Read-only: the store is a private copy in memory, nothing goes back to the file and a
  // missing file stays missing. Set before Open.
  void SetReadOnly(bool on) { m_file.SetPrivate(on); }

  int Find(const char* code, int kind, BaseInfoRecord*& out);
  int FindOrCreate(const char* code, int kind, BaseInfoRecord*& out);
  int GetRecordCount() const;
  BaseInfoRecord* GetRecordAt(int i);
  // Physical number of a record of this store, -1 for anything else. Links into the store are
  // kept as these numbers, which survive a re-map.
  int RecordNumber(const BaseInfoRecord* rec) const;

  int ImportF10Text(const char* code, int kind, BaseInfoRecord* rec);
  void FlushView(const void* addr, size_t bytes);
  void FlushRecord(const BaseInfoRecord* rec) { FlushView(rec, sizeof(BaseInfoRecord)); }

  BaseInfoFileHeader* GetFileHeader();

  // The two vendors' layouts; text is GBK. Exposed for the tests.
  static void ParseBarTableF10(std::string_view text, BaseInfoRecord* rec);
  static void ParsePipeTableF10(std::string_view text, BaseInfoRecord* rec);
  static void StoreF10Item(std::string_view label, float value, BaseInfoRecord* rec, int unitFlag);

  const std::string& FilePath() const { return m_path; }
  // What the calls have to tell the user (a file that would not open or map).
  zv::Notices TakeNotices() { return m_notices.Take(); }

 private:
  void Message(const char* utf8, int icon = zv::PI_NONE);
  int CreateFile();
  int OpenFile();
  int MapExisting();
  bool GrowFile();
  bool HeaderPlausible() const;
  void RebuildIndex(bool trustSortPositions);
  int SearchKey(std::string_view key, bool& found) const;
  std::string_view KeyOf(int32_t recNo) const;
  static void CopyNetAssets(BaseInfoRecord* rec);

  zv::MappedFile m_file;
  std::string m_folder;
  std::string m_path;
  std::vector<int32_t> m_index;  // physical record numbers in key order
  zv::Notices m_notices;
};

// The F10 label table and key helpers the stock table also uses.
std::string MakeBaseInfoKey(const char* code, int kind);
