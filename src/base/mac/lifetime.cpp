#include "base/mac/lifetime.h"

#include <openssl/crypto.h>

namespace mac {

// A failed start is left to the first real use, which reports it where it happens.
void keep_crypto_until_exit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

}  // namespace mac
