// The settings file reader, with its repair.
#include "datastore/document/syscfg.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvfuzz::DataRoot();
  zvfuzz::WriteFile("cfg\\syscfg.dat", data, size);
  SysSettings s;
  (void)ReadSysCfg(s, zv::StorePath("cfg\\syscfg.dat"), true);
  return 0;
}
