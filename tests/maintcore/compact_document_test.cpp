// 整理文件碎片 as the terminal runs it: over the document's K-line files, which compact after
// the document's own stock table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/document_fixture.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/maintenance/datacleanup.h"
#include "datastore/stockkind.h"
#include "platform/services.h"

namespace {

// The fixture opens a document and adds stocks to its own stock table.
class CompactDocument : public zvtest::DocumentFixture {};

// 600009 is written to the file but listed in no table, so compaction must drop it. Afterwards the
// entries read 600001 then 600002.
TEST_F(CompactDocument, FollowsTheDocumentsStockTable) {
  CPlimoDoc& d = Open();
  AddStock("600002", KIND_SH_A);
  AddStock("600001", KIND_SH_A);
  CKlineDataFile* f = d.KlineFiles().UseFile(KIND_SH_A, true);
  ASSERT_NE(f, nullptr);
  std::vector<std::vector<KlineRecord>> bars;
  const char* const written[] = {"600009", "600002", "600001"};  // 600009 is in no table
  for (int s = 0; s < 3; ++s) {
    std::vector<KlineRecord> v(20);
    for (int i = 0; i < 20; ++i) {
      v[size_t(i)] = KlineRecord{};
      // One bar per day from 2020-01-02 15:00. The close 10 * s + i tells the three series apart.
      v[size_t(i)].time = static_cast<int32_t>(zv::MakeLocalTime(2020, 1, 2, 15) + int64_t{i} * 86400);
      v[size_t(i)].close = float(10 * s + i);
    }
    ASSERT_TRUE(f->WriteKlines(written[s], v.data(), 20));
    bars.push_back(v);
  }
  zv::SilentProgress progress;
  CDataCleanup job(d.KlineFiles(), progress);
  CleanupOptions compact;
  // With mode 1, the run compacts the K-line file, shrinking its entry count from 3 to 2.
  compact.mode = 1;
  ASSERT_EQ(job.Run(compact), CleanupOutcome::kDone);
  ASSERT_EQ(f->GetCount(), 2);
  EXPECT_EQ(f->GetEntrySymbol(0), "600001");
  EXPECT_EQ(f->GetEntrySymbol(1), "600002");
  for (int s : {1, 2}) {
    KlineRecord* p = nullptr;
    const int n = f->ReadKlines(written[s], &p, -1, 0);
    ASSERT_EQ(n, 20) << written[s];
    // The kept series are compared byte for byte with what was written, so moving them kept every
    // bar.
    EXPECT_EQ(std::memcmp(p, bars[size_t(s)].data(), 20 * sizeof(KlineRecord)), 0) << written[s];
    FreeKlines(p);
  }
}

}  // namespace
