#include "model/content_policy.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qev::model;

TEST(ContentPolicy, EightDirectivesInOrderWithTheDeploymentOrigins) {
  PolicySources sources{"http://127.0.0.2:*", "https://worker.example.test"};
  EXPECT_EQ(content_security_policy(sources),
            "default-src 'self' http://127.0.0.1:* http://localhost:* http://127.0.0.2:* "
            "https://worker.example.test; "
            "connect-src 'self' http://127.0.0.1:* http://localhost:* http://127.0.0.2:* "
            "https://worker.example.test; "
            "img-src 'self' data: blob: http://127.0.0.1:* http://localhost:* http://127.0.0.2:* "
            "https://worker.example.test; "
            "media-src 'self' blob: data: http://127.0.0.1:* http://localhost:* http://127.0.0.2:* "
            "https://worker.example.test; "
            "style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; "
            "script-src 'self' 'unsafe-inline'; "
            "frame-src 'self' http://127.0.0.1:* http://localhost:* http://127.0.0.2:* "
            "https://worker.example.test");
}

TEST(ContentPolicy, ChannelEndpointsFollowSelfInDefaultAndConnect) {
  PolicySources sources{"http://127.0.0.2:*", "https://w.test", {"chan://a", "http://chan.b"}};
  std::string policy = content_security_policy(sources);
  EXPECT_TRUE(policy.starts_with("default-src 'self' chan://a http://chan.b http://127.0.0.1:* "));
  EXPECT_NE(policy.find("; connect-src 'self' chan://a http://chan.b http://127.0.0.1:* "),
            std::string::npos);
  EXPECT_NE(policy.find("; img-src 'self' data: blob: http://127.0.0.1:* "), std::string::npos);
}

TEST(ContentPolicy, PagePolicyAddsHashesToScriptsAndTheNonceToStyles) {
  std::string base = content_security_policy(PolicySources::from_build());
  std::string page = page_policy(base, {"'sha256-AAA='", "'sha256-BBB='"}, "n0nce");
  EXPECT_NE(page.find("script-src 'self' 'unsafe-inline' 'sha256-AAA=' 'sha256-BBB='; "),
            std::string::npos);
  EXPECT_NE(page.find("style-src 'self' 'unsafe-inline' 'nonce-n0nce'; "), std::string::npos);
  EXPECT_EQ(page.size(),
            base.size() + std::string(" 'sha256-AAA=' 'sha256-BBB=' 'nonce-n0nce'").size());
  EXPECT_EQ(page_policy(base, {}, ""), base);
}

}  // namespace
