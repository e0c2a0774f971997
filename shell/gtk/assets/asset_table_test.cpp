/*
 * Checks the MIME lookup on plain paths, then the asset table on a small set of entries that the
 * fixture compresses itself. Two of those entries are damaged on purpose, one in its stream and
 * one in its recorded size. The table tests run request lists through `serve` and `serve_route`
 * and compare bytes, type or error.
 */
#include "shell/gtk/assets/asset_table.hpp"

#include <gtest/gtest.h>

#include "shell/gtk/assets/mime_types.hpp"

namespace benthorix::shell::assets {
namespace {

TEST(MimeTypes, ByExtensionCaseInsensitiveWithOctetStreamFallback) {
  struct Case {
    std::string_view path;
    std::string_view mime_type;
  };
  // The fallback rows differ in cause: "/README" has no dot, the dot of "/dir.d/file" belongs to
  // the directory, "/trailing." has nothing after its dot, and "xyz" is not in the table.
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-C2v10098.js", "text/javascript"},
      {"/assets/index-DI6UW12C.css", "text/css"},
      {"/benthorix.svg", "image/svg+xml"},
      {"/diver.png", "image/png"},
      {"/images/stop-signal.webp", "image/webp"},
      {"/assets/arimo-latin-400-normal.woff2", "font/woff2"},
      {"/assets/arimo-latin-400-normal.woff", "font/woff"},
      {"/assets/KaTeX_Main-Regular.ttf", "font/ttf"},
      {"/robots.txt", "text/plain"},
      {"/sitemap.xml", "application/xml"},
      {"/LOGO.SVG", "image/svg+xml"},
      {"/README", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
      {"/trailing.", "application/octet-stream"},
      {"/archive.xyz", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(mime_type_for_path(c.path), c.mime_type) << c.path;
}

// Member order matters here: the entries hold views into the strings and packed vectors, and the
// table views the entries. Members are built in declaration order, so each one must stay below
// what it refers to.
class AssetTableTest : public ::testing::Test {
 protected:
  const std::string index_ = "<!doctype html><title>Benthorix</title>";
  const std::string script_ = std::string(5000, 'x') + "console.log(1)";
  const std::vector<std::uint8_t> index_packed_ = brotli_compress(index_);
  const std::vector<std::uint8_t> script_packed_ = brotli_compress(script_);
  const std::vector<std::uint8_t> garbage_{1, 2, 3, 4};
  // "/short.html" reuses the sound index stream but records 40 bytes instead of 39, so it decodes
  // without error and fails on the length comparison alone.
  const std::vector<EmbeddedAsset> entries_{
      {"/index.html", index_packed_, index_.size()},
      {"/assets/index-C2v10098.js", script_packed_, script_.size()},
      {"/broken.css", garbage_, 10},
      {"/short.html", index_packed_, index_.size() + 1},
  };
  const AssetTable table_{entries_};
};

TEST_F(AssetTableTest, ServesDecompressedBytesWithTheirMimeTypeAndRootAsIndex) {
  struct Case {
    std::string_view request;
    const std::string* bytes;
    std::string_view mime_type;
  };
  const Case cases[] = {
      {"/", &index_, "text/html"},
      {"/index.html", &index_, "text/html"},
      {"/assets/index-C2v10098.js", &script_, "text/javascript"},
  };
  for (const Case& c : cases) {
    const auto served = table_.serve(c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->bytes, *c.bytes) << c.request;
    EXPECT_EQ(served->mime_type, c.mime_type) << c.request;
  }
  // 5014 bytes, nearly all the same letter, must shrink; this would fail if the packed form were
  // just a stored copy.
  EXPECT_LT(script_packed_.size(), script_.size());
}

TEST_F(AssetTableTest, MissingAndDamagedEntriesAreRefused) {
  struct Case {
    std::string_view request;
    AssetError error;
  };
  // Paths are compared as they stand: no slash is added, no case is folded and ".." is not
  // resolved, so near misses of "/index.html" are not found.
  const Case cases[] = {
      {"/nothing.js", AssetError::NotFound},
      {"", AssetError::NotFound},
      {"index.html", AssetError::NotFound},
      {"/INDEX.HTML", AssetError::NotFound},
      {"/../index.html", AssetError::NotFound},
      {"/broken.css", AssetError::Corrupt},
      {"/short.html", AssetError::Corrupt},
  };
  for (const Case& c : cases) {
    const auto served = table_.serve(c.request);
    ASSERT_FALSE(served) << c.request;
    EXPECT_EQ(served.error(), c.error) << c.request;
  }
}

TEST_F(AssetTableTest, RoutesOfTheInterfaceGetTheEntryPageAndMissingFilesStayMissing) {
  struct Case {
    std::string_view request;
    const std::string* bytes;  // nullptr: refused as not found
  };
  // "/.hidden" counts as a file because its last segment contains a dot. The last two rows have no
  // leading slash and so never reach the fallback.
  const Case cases[] = {
      {"/plans/abc", &index_},
      {"/plans/abc/", &index_},
      {"/log/pairing", &index_},
      {"/settings", &index_},
      {"/assets/index-C2v10098.js", &script_},
      {"/nothing.js", nullptr},
      {"/assets/gone-1234.css", nullptr},
      {"/plans/abc/report.pdf", nullptr},
      {"/.hidden", nullptr},
      {"", nullptr},
      {"plans/abc", nullptr},
  };
  for (const Case& c : cases) {
    const auto served = table_.serve_route(c.request);
    if (c.bytes == nullptr) {
      ASSERT_FALSE(served) << c.request;
      EXPECT_EQ(served.error(), AssetError::NotFound) << c.request;
    } else {
      ASSERT_TRUE(served) << c.request;
      EXPECT_EQ(served->bytes, *c.bytes) << c.request;
      // A route is answered with the page's type; "/settings" itself would give
      // "application/octet-stream".
      EXPECT_EQ(served->mime_type, mime_type_for_path(c.bytes == &index_ ? "/index.html" : c.request)) << c.request;
    }
  }
  // A damaged file is reported as damaged, not replaced by the page.
  EXPECT_EQ(table_.serve_route("/broken.css").error(), AssetError::Corrupt);
}

}  // namespace
}  // namespace benthorix::shell::assets
