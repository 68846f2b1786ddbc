/*
 * Pins which service URLs and secrets are accepted, and the exact bytes of the request built from
 * them. A URL is parsed into host, port and path; the Host header and the request head are then
 * made from that result, so the spelling kept by the parser is what goes out on the wire.
 */
#include <gtest/gtest.h>

#include "bots/dask/endpoint.h"
#include "bots/dask/http.h"

namespace {

// For refused URLs the host, port and path are placeholders that are not compared.
struct UrlCase {
  const char* url;
  bool accepted;
  const char* host;
  unsigned port;
  const char* path;
};

TEST(LoopbackUrl, AcceptsOnlyTheThreeLoopbackSpellings) {
  // The port is required and must lie in 1 to 65535; a plus sign and leading zeros are allowed, so
  // "+0080" gives 80. The scheme must be lower case while the host may be in mixed case. An
  // unbracketed "::1:8080" splits at its last colon.
  const UrlCase cases[] = {
      {"http://LocalHost:9000", true, "LocalHost", 9000, "/"},
      {"http://127.0.0.1:8080/decide", true, "127.0.0.1", 8080, "/decide"},
      {"http://[::1]:8080/a/b?x=1&y=2", true, "::1", 8080, "/a/b?x=1&y=2"},
      {"http://::1:8080/a/b?x=1&y=2", true, "::1", 8080, "/a/b?x=1&y=2"},
      {"http://127.0.0.1:+0080", true, "127.0.0.1", 80, "/"},
      {"http://127.0.0.1:65535", true, "127.0.0.1", 65535, "/"},
      {"http://127.0.0.1", false, "", 0, ""},
      {"http://127.0.0.1:0", false, "", 0, ""},
      {"http://127.0.0.1:65536", false, "", 0, ""},
      {"http://127.0.0.1:+", false, "", 0, ""},
      {"http://127.0.0.1:-1", false, "", 0, ""},
      {"http://127.0.0.1:", false, "", 0, ""},
      {"http://127.0.0.2:80", false, "", 0, ""},
      {"http://192.168.1.4:80", false, "", 0, ""},
      {"http://example.com:80", false, "", 0, ""},
      {"HTTP://127.0.0.1:80", false, "", 0, ""},
      {"https://127.0.0.1:80", false, "", 0, ""},
      {"http://[::1]/x", false, "", 0, ""},
      {"http://[::1]8080", false, "", 0, ""},
      {"http://127.0.0.1:80/a b", false, "", 0, ""},
      {"http://127.0.0.1:80/\xc3\xa9", false, "", 0, ""},
      {"http://:80", false, "", 0, ""},
      {"http:///x", false, "", 0, ""},
  };
  for (const UrlCase& c : cases) {
    const auto e = dask::parse_loopback_url(c.url);
    // A wrong verdict ends the test here, before a missing endpoint could be dereferenced below.
    ASSERT_EQ(e.has_value(), c.accepted) << c.url;
    if (!e) continue;
    EXPECT_EQ(e->host, c.host) << c.url;
    EXPECT_EQ(e->port, c.port) << c.url;
    EXPECT_EQ(e->path, c.path) << c.url;
  }
}

TEST(LoopbackUrl, HostHeaderKeepsTheSpellingAndBracketsIpv6) {
  EXPECT_EQ(dask::host_header(*dask::parse_loopback_url("http://LocalHost:9000")), "LocalHost:9000");
  // The brackets are put back even when the URL lacked them, since otherwise the port could not be
  // told from the address.
  EXPECT_EQ(dask::host_header(*dask::parse_loopback_url("http://::1:8080/q")), "[::1]:8080");
}

TEST(Secret, ControlBytesRefused) {
  // A single space and bytes above 0x7f are usable; the empty string, control bytes and 0x7f are
  // not.
  EXPECT_TRUE(dask::secret_usable(" "));
  EXPECT_TRUE(dask::secret_usable("s\xc3\xa9kret"));
  EXPECT_FALSE(dask::secret_usable(""));
  EXPECT_FALSE(dask::secret_usable("a\tb"));
  EXPECT_FALSE(dask::secret_usable("a\x7f"));
  EXPECT_TRUE(dask::config_usable("http://localhost:1", "k"));
  EXPECT_FALSE(dask::config_usable("http://localhost:1", "k\n"));
}

TEST(Request, ExactHead) {
  const auto e = *dask::parse_loopback_url("http://[::1]:8080/d?x=1");
  // The path keeps its query, and the length of 2 counts the bytes of "{}".
  EXPECT_EQ(dask::request_bytes(e, "s e", "{}"),
            "POST /d?x=1 HTTP/1.1\r\nHost: [::1]:8080\r\nAuthorization: Bearer s e\r\n"
            "Content-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
}

}  // namespace
