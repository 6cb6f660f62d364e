// The formula library reader (archive objects of formulas).
#include <string_view>

#include "formula/formulalib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FormularList list;
  (void)ReadFormularLibrary(std::string_view(reinterpret_cast<const char*>(data), size), list);
  return 0;
}
