#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

#include "base/mac/hmac.h"

namespace {

mac::Digest one_shot(std::string_view key, std::string_view message) {
  mac::Digest out{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), out.data(), &length);
  return out;
}

// The kept contexts give what a fresh HMAC gives, for keys in use together, keys pushed out and back,
// long keys (hashed first) and the empty key.
TEST(Hmac, MatchesAFreshHmacWhateverKeysCameBefore) {
  const std::string keys[] = {"k1", "k2", std::string(32, 'x'), std::string(100, 'y'), "k5", "k6", ""};
  for (int round = 0; round < 3; ++round) {
    for (const std::string& key : keys) {
      for (const std::string& message : {std::string(), std::string("a"), std::string("vantor-join1 10.0.0.1:5000"), std::string(300, 'm')}) {
        EXPECT_EQ(mac::hmac_sha256(key, message), one_shot(key, message)) << key.size() << " " << message.size();
      }
    }
  }
  // RFC 4231 test case 2.
  const mac::Digest digest = mac::hmac_sha256("Jefe", "what do ya want for nothing?");
  EXPECT_EQ(digest[0], 0x5b);
  EXPECT_EQ(digest[31], 0x43);
}

}  // namespace
