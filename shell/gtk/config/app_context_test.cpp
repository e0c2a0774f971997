/*
 * Builds contexts from the compiled settings and a small pair of compressed pages, then checks
 * what the context holds and which changes make it fail. The fixture supplies the assets, and the
 * tests alter a fresh copy of the settings, so they do not affect one another. The last test
 * passes stand-alone lookup functions to runtime_settings and so never touches the real
 * environment.
 */
#include "shell/gtk/config/app_context.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "shell/update/fetch_address.hpp"

namespace benthorix::shell::config {
namespace {

class AppContextTest : public ::testing::Test {
 protected:
  // These members must stay in this order: they are initialized as declared, and the later ones
  // read page_ and packed_. The index page comes first in assets_ because one test keeps just the
  // first entry.
  const std::string page_ = "<!doctype html>";
  const std::vector<std::uint8_t> packed_ = assets::brotli_compress(page_);
  const std::vector<assets::EmbeddedAsset> assets_{{"/index.html", packed_, page_.size()},
                                                   {"/splashscreen.html", packed_, page_.size()}};
};

TEST_F(AppContextTest, HoldsIdentityMainWindowAndPluginSettingsFromTheBuildSettings) {
  const ContextSettings settings = build_settings();
  const auto context = generate_context(settings, assets_);
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->product_name, "Benthorix");
  EXPECT_EQ(context->version, "0.2.0");
  EXPECT_EQ(context->identifier, settings.identifier);
  ASSERT_EQ(context->windows.size(), 1u);
  const WindowConfig* main = context->window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(main->title, "Benthorix");
  EXPECT_EQ(main->width, 1000);
  EXPECT_EQ(main->height, 600);
  EXPECT_TRUE(main->maximized);
  EXPECT_FALSE(main->visible);
  // The splash screen is a required page, but it has no entry among the configured windows.
  EXPECT_EQ(context->window("splashscreen"), nullptr);
  EXPECT_EQ(context->deep_link_schemes(), std::vector<std::string>{"benthorix"});
  // The mobile setting is a list of objects, hence the index, while the desktop setting is a
  // single object.
  const auto& mobile = context->plugin_settings["deep-link"]["mobile"][0];
  EXPECT_EQ(mobile["host"], settings.web_app_host);
  EXPECT_EQ(mobile["pathPrefix"].size(), 9u);
  // The interface's deep-link parser accepts the same roots, from its own file.
  std::ifstream roots(std::string(BENTHORIX_SOURCE_DIR) + "/frontend/shell/deep-link-roots.json");
  ASSERT_TRUE(roots.good());
  // The comparison includes order, so both lists must change together and in the same sequence.
  EXPECT_EQ(mobile["pathPrefix"], nlohmann::json::parse(roots));
  EXPECT_EQ(context->plugin_settings["updater"]["endpoints"], nlohmann::json::array({settings.update_endpoint}));
  EXPECT_EQ(context->plugin_settings["updater"]["pubkey"], settings.update_pubkey);
  EXPECT_TRUE(context->assets.serve("/").has_value());
}

TEST_F(AppContextTest, RefusesBadSettingsAndMissingPages) {
  struct Case {
    std::string_view name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(ContextSettings&);
    std::string_view error_part;
  };
  // Each row spoils one setting. The plain http endpoint keeps the required suffix, so it is the
  // address check that refuses it; the next row has an https address and fails on the suffix.
  const Case cases[] = {
      {"identifier", [](ContextSettings& s) { s.identifier = "benthorix"; }, "application identifier"},
      {"host", [](ContextSettings& s) { s.web_app_host = "bad host"; }, "web-app host"},
      {"plain http endpoint",
       [](ContextSettings& s) { s.update_endpoint = "http://u.test/{{target}}/{{arch}}/{{current_version}}"; },
       "update endpoint"},
      {"endpoint without placeholders", [](ContextSettings& s) { s.update_endpoint = "https://u.test/latest"; },
       "update endpoint"},
      {"pubkey", [](ContextSettings& s) { s.update_pubkey = "not base64!"; }, "public key"},
  };
  for (const Case& c : cases) {
    // Starting again from the compiled settings keeps one row's damage out of the next.
    ContextSettings settings = build_settings();
    c.change(settings);
    const auto context = generate_context(settings, assets_);
    ASSERT_FALSE(context) << c.name;
    EXPECT_NE(context.error().find(c.error_part), std::string::npos) << context.error();
  }
  // With just the index page left, the first page check passes and the second fails, which is why
  // the error names the splash screen.
  const auto no_splash = generate_context(build_settings(), std::span(assets_).first(1));
  ASSERT_FALSE(no_splash);
  EXPECT_EQ(no_splash.error(), "the embedded page /splashscreen.html is missing");
}

TEST_F(AppContextTest, AdmitsTheLoopbackFeedInTestBuildsOnly) {
  ContextSettings settings = build_settings();
  settings.update_endpoint = "http://127.0.0.1:8123/{{target}}/{{arch}}/{{current_version}}";
  // Comparing with the build's own answer lets the same test pass whether or not loopback is
  // admitted.
  EXPECT_EQ(generate_context(settings, assets_).has_value(), update::build_admits_loopback());
  // Loopback by name is refused in both kinds of build; the numeric address is the form that may
  // be admitted.
  settings.update_endpoint = "http://localhost:8123/{{target}}/{{arch}}/{{current_version}}";
  EXPECT_FALSE(generate_context(settings, assets_));
}

TEST(RuntimeSettings, UpdateEndpointMayBeOverridden) {
  const auto unset = runtime_settings([](const char*) -> const char* { return nullptr; });
  EXPECT_EQ(unset.update_endpoint, build_settings().update_endpoint);
  // The lookup answers for one name and returns null for others, so the remaining settings must
  // keep their compiled values, as the key check below shows.
  const auto staged = runtime_settings([](const char* name) -> const char* {
    return std::string_view(name) == "BENTHORIX_UPDATE_ENDPOINT" ? "https://s.test/{{target}}/{{arch}}/{{current_version}}"
                                                                 : nullptr;
  });
  EXPECT_EQ(staged.update_endpoint, "https://s.test/{{target}}/{{arch}}/{{current_version}}");
  EXPECT_EQ(staged.update_pubkey, build_settings().update_pubkey);
}

}  // namespace
}  // namespace benthorix::shell::config
