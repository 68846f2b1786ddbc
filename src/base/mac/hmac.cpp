#include "base/mac/hmac.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <vector>

#include "base/fatal/fatal.h"

namespace mac {

namespace {

constexpr std::size_t KEPT_KEYS = 4;

// A thread's keyed contexts, the least recently used replaced first.
struct KeyedContexts {
  struct Slot {
    std::vector<std::uint8_t> key;
    EVP_MAC_CTX* context = nullptr;
    std::uint64_t used = 0;
  };
  EVP_MAC* algorithm = nullptr;
  std::array<Slot, KEPT_KEYS> slots;
  std::uint64_t clock = 0;

  KeyedContexts() {
    algorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (algorithm == nullptr) fatal::end("HMAC is not available from the crypto library");
  }
  ~KeyedContexts() {
    for (Slot& slot : slots) EVP_MAC_CTX_free(slot.context);
    EVP_MAC_free(algorithm);
  }
  KeyedContexts(const KeyedContexts&) = delete;
  KeyedContexts& operator=(const KeyedContexts&) = delete;

  // A context ready for a fresh message under the key.
  EVP_MAC_CTX* ready(std::span<const std::uint8_t> key) {
    ++clock;
    for (Slot& slot : slots) {
      if (slot.context != nullptr && std::equal(slot.key.begin(), slot.key.end(), key.begin(), key.end())) {
        slot.used = clock;
        // No key given: the context starts over with the key it holds.
        if (EVP_MAC_init(slot.context, nullptr, 0, nullptr) != 1) fatal::end("HMAC could not start");
        return slot.context;
      }
    }
    Slot& slot = *std::min_element(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.used < b.used; });
    EVP_MAC_CTX_free(slot.context);
    slot.context = EVP_MAC_CTX_new(algorithm);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    if (slot.context == nullptr || EVP_MAC_init(slot.context, key.data(), key.size(), params) != 1) {
      fatal::end("HMAC could not be keyed");
    }
    slot.key.assign(key.begin(), key.end());
    slot.used = clock;
    return slot.context;
  }
};

}  // namespace

Digest hmac_sha256(std::span<const std::uint8_t> key, std::string_view message) {
  Digest out{};
  if (key.empty()) {
    // An empty key cannot be told apart from "keep the key" when a context is restarted: sign it afresh.
    unsigned int length = 0;
    static const std::uint8_t none = 0;
    HMAC(EVP_sha256(), &none, 0, reinterpret_cast<const unsigned char*>(message.data()), message.size(), out.data(), &length);
    return out;
  }
  thread_local KeyedContexts contexts;
  EVP_MAC_CTX* context = contexts.ready(key);
  std::size_t length = 0;
  if (EVP_MAC_update(context, reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
      EVP_MAC_final(context, out.data(), &length, out.size()) != 1 || length != out.size()) {
    fatal::end("HMAC could not sign");
  }
  return out;
}

}  // namespace mac
