/*
 * Checks the access-control decisions that a page's calls go through. It covers whether an origin
 * matches a pattern, and what the shipped list grants by window label, origin and call name. It
 * also covers how engine origin parts become origin text, and which page URLs may receive
 * privileged deliveries. decide yields either a Grant or the refusal text, and refusal turns that
 * into what a page is told, with nullopt for a granted call.
 */
#include "model/permissions.hpp"

#include <gtest/gtest.h>

#include "core/build_settings.hpp"

namespace {

using namespace qev::acl;

// What a page is told of the decision: nothing when the call is granted.
std::optional<std::string> refusal(const PermissionList& list, std::string_view window_label,
                                   std::optional<std::string_view> origin, std::string_view name) {
  // decide's result converts to true when granted, and its error is the refusal sentence, so the
  // tests compare whole sentences.
  auto grant = decide(list, window_label, origin, name);
  if (grant) return std::nullopt;
  return grant.error();
}

TEST(Permissions, OriginPatterns) {
  struct Case {
    const char* pattern;
    const char* origin;
    bool match;
  } cases[] = {
      {"http://127.0.0.1:*", "http://127.0.0.1:7480", true},
      {"http://127.0.0.1:*", "http://127.0.0.1:9", true},
      {"http://127.0.0.1:*", "http://127.0.0.1", true},
      {"http://127.0.0.1:*", "https://127.0.0.1:7480", false},
      {"http://127.0.0.1:*", "http://127.0.0.10:7480", false},
      {"http://localhost:*", "http://localhost:3000", true},
      {"http://localhost:*", "http://localhost.evil.test:3000", false},
      {"https://worker.test", "https://worker.test", true},
      {"https://worker.test", "https://worker.test:443", true},
      {"https://worker.test", "https://worker.test:8443", false},
      {"https://worker.test", "http://worker.test", false},
      {"qev://localhost", "qev://localhost", true},
      {"qev://localhost", "null", false},
      {"http://127.0.0.1:*", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(origin_matches(c.pattern, c.origin), c.match) << c.pattern << " vs " << c.origin;
}

TEST(Permissions, ShippedListAdmitsOwnAndDeskOriginsInTheMainWindowOnly) {
  const PermissionList& list = shipped();
  // The office mini address and the cloud worker host come from build settings, so this test
  // follows whatever the build defines.
  std::string mini = std::string("http://") + qev::build::kOfficeMiniAddress + ":7480";
  std::string worker = std::string("https://") + qev::build::kCloudWorkerHost;
  for (std::string origin :
       {std::string("qev://localhost"), std::string("http://127.0.0.1:7480"),
        std::string("http://127.0.0.1:7481"), std::string("http://localhost:7480"), mini, worker}) {
    EXPECT_EQ(refusal(list, "main", origin, "host_status"), std::nullopt) << origin;
    EXPECT_EQ(refusal(list, "main", origin, "window.inner_size"), std::nullopt) << origin;
  }
  const char* refused = "Command host_status not allowed by ACL";
  // Each refusal here carries the same text, whether the origin is foreign, absent or opaque or
  // the label is wrong, so the text alone does not tell which condition failed.
  EXPECT_EQ(refusal(list, "main", "https://desk.example.com", "host_status"), refused);
  EXPECT_EQ(refusal(list, "main", std::nullopt, "host_status"), refused);
  EXPECT_EQ(refusal(list, "main", "null", "host_status"), refused);
  EXPECT_EQ(refusal(list, "other", "http://127.0.0.1:7480", "host_status"), refused);
}

// Dotted names are window operations: only the granted ones, such as window.inner_size, pass, and
// any other is refused with the ACL text.
TEST(Permissions, OperationsOutsideTheGrantAreRefusedFromAdmittedOrigins) {
  const PermissionList& list = shipped();
  for (auto name : {"window.set_size", "window.close", "window.create", "fs.read_file",
                    "webview.create", "window.set_position"})
    EXPECT_EQ(refusal(list, "main", "http://127.0.0.1:7480", name),
              "Command " + std::string(name) + " not allowed by ACL");
  // A plain name the list does not grant is a command the application does
  // not have; from a refused origin it is refused as any other call.
  EXPECT_EQ(refusal(list, "main", "http://127.0.0.1:7480", "no_such_command"),
            "Command no_such_command not found");
  EXPECT_EQ(refusal(list, "main", "https://desk.example.com", "no_such_command"),
            "Command no_such_command not allowed by ACL");
}

// value() on a granted result gives the Grant kind: the plain name comes back as command and the
// dotted window name as operation.
TEST(Permissions, AGrantSaysWhetherTheCallIsACommandOrAnOperation) {
  const PermissionList& list = shipped();
  EXPECT_EQ(decide(list, "main", "http://127.0.0.1:7480", "host_status").value(), Grant::command);
  EXPECT_EQ(decide(list, "main", "http://127.0.0.1:7480", "window.inner_size").value(),
            Grant::operation);
}

// Port 0 leaves the port out, an IPv6 host is put in brackets, and an empty protocol or an empty
// host yields "null", the text of an opaque origin.
TEST(Permissions, EngineOriginPartsBecomeTextAndOpaqueOnesAreRefused) {
  struct Case {
    const char* protocol;
    const char* host;
    int port;
    const char* text;
  } cases[] = {
      {"http", "127.0.0.1", 7480, "http://127.0.0.1:7480"},
      {"https", "worker.test", 0, "https://worker.test"},
      {"qev", "localhost", 0, "qev://localhost"},
      {"http", "::1", 7480, "http://[::1]:7480"},
      {"", "", 0, "null"},  // sandboxed frame, data: document
      {"http", "", 7480, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_text(c.protocol, c.host, c.port), c.text);
  // The text goes straight to decide: "null" is refused, while the loopback text is granted.
  EXPECT_EQ(refusal(shipped(), "main", origin_text("", "", 0), "app_info"),
            "Command app_info not allowed by ACL");
  EXPECT_EQ(refusal(shipped(), "main", origin_text("http", "127.0.0.1", 7480), "app_info"),
            std::nullopt);
}

// Only the origin of the full URL counts, so path and query are ignored. A different loopback
// address, about:blank, a data: URL, an empty URL and any label other than main are not admitted.
TEST(Permissions, PrivilegedDeliveriesGoOnlyToAdmittedPages) {
  struct Case {
    const char* label;
    const char* url;
    bool admitted;
  } cases[] = {
      {"main", "qev://localhost/index.html", true},
      {"main", "http://127.0.0.1:7480/login?next=%2F", true},
      {"main", "http://localhost:7481/", true},
      {"main", "http://127.0.0.9:7480/login", false},
      {"main", "https://desk.example.com/login", false},
      {"main", "about:blank", false},
      {"main", "data:text/html,<p>x", false},
      {"main", "", false},
      {"other", "qev://localhost/index.html", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(admits_page(shipped(), c.label, c.url), c.admitted) << c.label << " " << c.url;
}

}  // namespace
