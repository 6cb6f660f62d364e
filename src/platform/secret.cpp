/*
 * Overwrites secrets in memory with explicit_bzero, a clearing store the compiler keeps.
 */
#include "platform/secret.h"

#include <string.h>

void zv::WipeSecret(void* data, size_t size) { ::explicit_bzero(data, size); }

void zv::WipeSecret(std::string& secret) { WipeSecret(secret.data(), secret.size()); }
