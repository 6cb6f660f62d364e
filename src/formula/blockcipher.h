#pragma once
// DES (FIPS 46-3), one 8-byte block at a time, as used for protected formula text.
#include <cstdint>
#include <string>

class CDes {
 public:
  // Under the formula-text key of the settings.
  static void EncryptBlock(uint8_t block[8]);
  static void DecryptBlock(uint8_t block[8]);
  // Under an explicit key (the parity bits are ignored, as the standard's schedule does).
  static void EncryptBlock(uint8_t block[8], const uint8_t key[8]);
  static void DecryptBlock(uint8_t block[8], const uint8_t key[8]);
};

// The formula-text key: "TextKey" of section [formula] in "cfg\system.ini", default
// "mqtr5094"; cut or zero-padded to 8 bytes.
std::string FormularTextKey();
// The password given to server-side formulas that have none: "ServerPassword" of the same
// section, default "70528166qzt".
std::string FormularServerPassword();

// The value of two hex characters, the first the high half; any other character counts 0.
uint8_t HexPairToByte(char high, char low);
