/*
 * Writes a password field by drawing the salt into its first half and letting HashWithSalt fill
 * the second half; checking reruns HashWithSalt with the stored salt and compares the result. Any
 * change to the salt padding, limits or algorithm in HashWithSalt makes every existing field stop
 * matching.
 */
#include "platform/passwordhash.h"

#include <sodium.h>

#include <cstring>

#include "platform/securerandom.h"

namespace zv {
namespace {

constexpr size_t kSaltBytes = 8;
constexpr size_t kKeptHashBytes = PASSWORD_FIELD_SIZE - kSaltBytes;

bool HashWithSalt(std::string_view password, const unsigned char* salt8, unsigned char* out8) {
  // Initialised once per process by a thread-safe static; if initialisation fails, every later
  // hash fails too.
  static const bool ready = sodium_init() >= 0;
  if (!ready) return false;
  // Argon2id wants 16 salt bytes: the stored 8 random bytes and a fixed tag that ties the hash
  // to this use.
  unsigned char salt[crypto_pwhash_SALTBYTES] = {};
  std::memcpy(salt, salt8, kSaltBytes);
  std::memcpy(salt + kSaltBytes, "zvbook01", crypto_pwhash_SALTBYTES - kSaltBytes);
  unsigned char hash[crypto_pwhash_BYTES_MIN];
  if (crypto_pwhash(hash, sizeof hash, password.data(), password.size(), salt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                    crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return false;
  // Only the first 8 bytes of the 16-byte hash are kept, which is what fits after the salt.
  std::memcpy(out8, hash, kKeptHashBytes);
  sodium_memzero(hash, sizeof hash);
  return true;
}

}  // namespace

bool MakePasswordField(std::string_view password, unsigned char (&field)[PASSWORD_FIELD_SIZE]) {
  std::memset(field, 0, sizeof field);
  if (!SecureRandomBytes(field, kSaltBytes)) return false;
  if (HashWithSalt(password, field, field + kSaltBytes)) return true;
  // The salt written before the failed hash is wiped, so a failure leaves the field all zero.
  std::memset(field, 0, sizeof field);
  return false;
}

bool CheckPasswordField(std::string_view password, const unsigned char (&field)[PASSWORD_FIELD_SIZE]) {
  unsigned char hash[kKeptHashBytes];
  if (!HashWithSalt(password, field, hash)) return false;
  return sodium_memcmp(hash, field + kSaltBytes, kKeptHashBytes) == 0;
}

}  // namespace zv
