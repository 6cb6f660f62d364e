// The formula exchange-file reader, not interactive.
#include "formula/formulaexchange.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The data root is set up before the input is written, so the file is written and read back
  // under it.
  zvfuzz::DataRoot();
  zvfuzz::WriteFile("in.fml", data, size);
  FormularList lists[4];
  zv::Notices told;
  (void)ImportFormularFile(zv::StorePath("in.fml"), false, false, lists, told);
  return 0;
}
