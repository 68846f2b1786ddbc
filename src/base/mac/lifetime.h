#pragma once

namespace mac {

// Keeps the crypto library's shared state (its random source, its locks) until the process ends, instead
// of letting the library free it from its own exit handler. Workers that are never joined (the room
// watch) may still draw random bytes or sign while `exit` runs; with the state freed under them, the
// library locks a null lock. Takes effect only as the process's first call into the library: `main`
// calls it before anything else.
void keep_crypto_until_exit();

}  // namespace mac
