#pragma once
// A password kept in a 16-byte field as a salted, slow hash (Argon2id through libsodium):
// 8 random salt bytes, then the first 8 bytes of the hash. The clear text is never stored,
// and the field keeps the size the file formats give it.
#include <cstddef>
#include <string_view>

namespace zv {

constexpr size_t PASSWORD_FIELD_SIZE = 16;

// Fills field with a fresh salt and the hash of password; false when no random bytes or no
// memory for the hash could be had (the field is then zero).
bool MakePasswordField(std::string_view password, unsigned char (&field)[PASSWORD_FIELD_SIZE]);
// True when password hashes to the field's hash under the field's salt (constant-time compare).
bool CheckPasswordField(std::string_view password, const unsigned char (&field)[PASSWORD_FIELD_SIZE]);

}  // namespace zv
