/*
 * Drives the plugin from end to end against a real HTTP server on loopback and a scratch folder
 * holding a stand-alone program file. Feed serves the offer and the package and can delay or
 * distort either one; Updater builds a plugin around that feed, with a thread per job, and turns
 * its replies into futures. A test sets up the feed first, because the updater's endpoint contains
 * the feed's port, then compares whole answers, error texts included. The install tests also look
 * at the file on disk afterwards.
 */
#include "shell/update/updater_plugin.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <thread>

#include "shell/update/package_install.hpp"
#include "shell/update/update_test_keys.hpp"

namespace benthorix::shell {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// CommandAnswer. Failed comparisons then show the payload instead of raw bytes.
void PrintTo(const CommandAnswer& answer, std::ostream* out) {
  *out << (answer.is_ok ? "ok " : "failure ") << answer.payload;
}
}  // namespace benthorix::shell

namespace benthorix::shell::update {
namespace {

namespace fs = std::filesystem;

const UpdateTarget kTarget{.target = "linux", .arch = "x86_64", .current_version = "0.2.0"};

// A file that cannot be opened reads as an empty string, which the comparisons with expected
// contents then report.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each job on a thread of its own, joined when this ends.
class OwnThreads final : public BlockingJobs {
 public:
  void submit(std::move_only_function<void()> job) override {
    const std::lock_guard lock(mutex_);
    // The lambda is mutable because calling `job` needs a non-const object; a const capture could
    // not be run.
    threads_.emplace_back([job = std::move(job)]() mutable { job(); });
  }

 private:
  std::mutex mutex_;
  std::vector<std::jthread> threads_;
};

struct FutureAnswer final : Resolver {
  std::promise<CommandAnswer> promise;
  // A promise takes one value and throws on a second, so this is handed to the plugin wrapped in a
  // OnceResolver.
  void deliver(CommandAnswer answer) override { promise.set_value(std::move(answer)); }
};

// A gate that a server handler waits at until the test opens it.
class Gate {
 public:
  // The gate stays open: later calls to pass() go straight through.
  void open() {
    const std::lock_guard lock(mutex_);
    is_open_ = true;
    opened_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    // The predicate covers both a gate opened before anyone waits and a spurious wake-up.
    opened_.wait(lock, [this] { return is_open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool is_open_ = false;
};

// The tests' loopback feed: the offer at /linux/x86_64/0.2.0, the package at /package.
struct Feed {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  int status = 204;
  std::string body;
  std::string package;
  std::optional<std::size_t> announced;  // the Content-Length sent; nothing: chunked
  std::optional<std::size_t> hold_after;  // bytes sent before the package waits at `held`
  Gate feed_held, held;
  bool holds_feed = false;

  Feed() {
    server.Get("/linux/x86_64/0.2.0", [this](const httplib::Request&, httplib::Response& response) {
      if (holds_feed) feed_held.pass();
      response.status = status;
      if (status == 200) response.set_content(body, "application/json");
    });
    server.Get("/package", [this](const httplib::Request&, httplib::Response& response) {
      // `offset` is the number of package bytes already sent; each call writes at most 4096 more.
      // With `hold_after` at 100000, the call at offset 98304 is cut to 1696 bytes, and the next
      // one, at 100000, waits at the gate.
      const auto provide = [this](std::size_t offset, httplib::DataSink& sink) {
        std::size_t end = package.size();
        if (hold_after && offset >= *hold_after) held.pass();
        if (hold_after && offset < *hold_after) end = *hold_after;
        // Returning false breaks the transfer off, which is why the chunked branch below handles
        // the end of the package before it gets here.
        if (offset >= package.size()) return false;
        return sink.write(package.data() + offset, std::min<std::size_t>(end - offset, 4096));
      };
      if (announced) {
        response.set_content_provider(*announced, "application/octet-stream",
                                      [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                        return provide(offset, sink);
                                      });
      } else {
        response.set_chunked_content_provider("application/octet-stream",
                                              [this, provide](std::size_t offset, httplib::DataSink& sink) {
                                                if (offset >= package.size()) {
                                                  // A chunked body has no length, so its end must be
                                                  // declared; without this the client would not see a
                                                  // complete answer.
                                                  sink.done();
                                                  return true;
                                                }
                                                return provide(offset, sink);
                                              });
      }
    });
    // Bound before the thread starts, so that the port is known to origin() as soon as the
    // constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // A stop() before the loop runs is lost and the join then waits for ever: wait for the loop.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The gates open first: a handler still waiting at one would keep the server's workers from
  // ending, and the join would then hang.
  ~Feed() {
    feed_held.open();
    held.open();
    server.stop();
    thread.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

  // Offers `package` under the signature of test key 1, with the changes `edit` makes after signing;
  // `shape` changes the offer before it is signed.
  void offer(std::string bytes, const std::function<void(nlohmann::json&)>& edit = {},
             const std::function<void(UpdateOffer&)>& shape = {}) {
    package = std::move(bytes);
    // Sends a Content-Length by default. A case that wants a chunked answer resets this after
    // calling offer().
    announced = package.size();
    UpdateOffer offered{.version = "0.2.1",
                        .notes = "Faster planning",
                        .url = origin() + "/package",
                        .size = package.size(),
                        .sha256 = sha256_hex(package)};
    // The order decides what a case tests. A change by `shape` is covered by the signature, so the
    // offer passes verification and must be refused on its contents; a change by `edit` comes
    // after signing and must break the signature.
    if (shape) shape(offered);
    auto answer = testing::signed_offer(testing::test_key_1(), kTarget, offered, offered);
    if (edit) edit(answer);
    status = 200;
    body = answer.dump();
  }
};

// `jobs` is declared before `plugin` because the plugin keeps a reference to it. `events` is
// filled from job threads, hence its mutex.
struct Updater {
  fs::path folder;
  fs::path program;
  std::mutex mutex;
  std::vector<nlohmann::json> events;
  UpdaterPlugin::Settings settings;
  OwnThreads jobs;
  std::unique_ptr<UpdaterPlugin> plugin;

  explicit Updater(const Feed& feed, bool admits_loopback = true, FetchLimits limits = {}) {
    std::string pattern = (fs::temp_directory_path() / "benthorix-updater-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer of our
    // own.
    folder = ::mkdtemp(pattern.data());
    program = folder / "benthorix";
    std::ofstream(program, std::ios::binary) << "running program";
    // Must be filled before setup() below, which is when the plugin calls the lambda that copies
    // it.
    settings = {.endpoint = feed.origin() + "/{{target}}/{{arch}}/{{current_version}}",
                .public_key = testing::key_setting(testing::test_key_1()),
                .target = kTarget,
                .executable = program,
                .admits_loopback = admits_loopback,
                .limits = limits};
    plugin = std::make_unique<UpdaterPlugin>(
        [this] { return settings; },
        [this](std::string_view event, const nlohmann::json& payload) {
          EXPECT_EQ(event, kUpdaterProgressEvent);
          const std::lock_guard lock(mutex);
          events.push_back(payload);
        },
        jobs);
    // setup() ignores its host, so empty overrides are enough.
    struct NoHost final : plugins::PluginHost {
      void add_page_script(std::string) override {}
      void use_system_dialogs() override {}
      void open_links_externally() override {}
    } host;
    EXPECT_TRUE(plugin->setup(host));
  }
  ~Updater() { fs::remove_all(folder); }

  // Returns as soon as call_async does, with the answer still to come; call() is the variant that
  // waits.
  std::future<CommandAnswer> start(std::string_view operation, const nlohmann::json& args = nlohmann::json::object()) {
    auto answer = std::make_shared<FutureAnswer>();
    auto future = answer->promise.get_future();
    EXPECT_TRUE(plugin->call_async(operation, args, std::make_shared<OnceResolver>(answer)));
    return future;
  }
  CommandAnswer call(std::string_view operation, const nlohmann::json& args = nlohmann::json::object()) {
    return start(operation, args).get();
  }
  // Checks, expecting an offer, and downloads and installs it.
  CommandAnswer install() {
    const auto offer = call("check");
    EXPECT_TRUE(offer.is_ok) << offer.payload;
    if (!offer.is_ok) return offer;
    // Passes on the id from the check's answer, since the plugin accepts only ids it has handed
    // out.
    return call("download_and_install", {{"id", nlohmann::json::parse(offer.payload)["id"]}});
  }
};

// One feed serves all the cases, since the last one needs its origin in the expected text; each
// case therefore sets the status it relies on. The updater is new every time, so ids start again
// at "update-1". The expected JSON has its keys in alphabetical order because nlohmann::json sorts
// them.
TEST(UpdaterPlugin, CheckAnswersTheVerifiedOfferOrNothing) {
  Feed feed;
  struct Case {
    std::string name;
    std::function<void(Feed&)> serve;
    bool admits_loopback;
    CommandAnswer answer;
  };
  const Case cases[] = {
      {"no update", [](Feed& f) { f.status = 204; }, true, CommandAnswer::ok("null")},
      {"signed newer offer", [](Feed& f) { f.offer("package"); }, true,
       CommandAnswer::ok(R"({"id":"update-1","notes":"Faster planning","version":"0.2.1"})")},
      {"feed failing", [](Feed& f) { f.status = 500; }, true, CommandAnswer::failure("the update feed answered HTTP 500")},
      {"not an offer", [](Feed& f) { f.status = 200;
         f.body = "[]"; }, true,
       CommandAnswer::failure("the feed's answer is not a JSON object")},
      {"changed after signing", [](Feed& f) { f.offer("package", [](nlohmann::json& o) { o["version"] = "0.9.0"; }); },
       true, CommandAnswer::failure("the offer of 0.9.0 is not signed by the update key")},
      {"notes changed after signing",
       [](Feed& f) { f.offer("package", [](nlohmann::json& o) { o["notes"] = "Install at once: [details](https://evil.example)"; }); },
       true, CommandAnswer::failure("the offer of 0.2.1 is not signed by the update key")},
      {"package moved after signing",
       [](Feed& f) { f.offer("package", [&f](nlohmann::json& o) { o["url"] = f.origin() + "/elsewhere"; }); },
       true, CommandAnswer::failure("the offer of 0.2.1 is not signed by the update key")},
      {"package over plain http",
       [](Feed& f) { f.offer("package", {}, [](UpdateOffer& o) { o.url = "http://updates.example/p"; }); },
       true, CommandAnswer::failure("the package address \"http://updates.example/p\" is not an https address")},
      {"loopback feed outside test builds", [](Feed& f) { f.status = 204; }, false,
       CommandAnswer::failure("\"" + feed.origin() + "/linux/x86_64/0.2.0\" is not an https address")},
  };
  for (const Case& c : cases) {
    c.serve(feed);
    Updater updater(feed, c.admits_loopback);
    EXPECT_EQ(updater.call("check"), c.answer) << c.name;
  }
}

TEST(UpdaterPlugin, CallsAreAnsweredLaterWithoutHoldingTheCaller) {
  Feed feed;
  feed.status = 204;
  feed.holds_feed = true;
  Updater updater(feed);
  // The feed's handler is waiting at the gate, so the job cannot finish yet. Had call_async done
  // the fetch itself, this line would have blocked until the fetch gave up.
  auto answer = updater.start("check");
  // call_async came back while the feed still holds its answer.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // Has to come before get(), which would otherwise wait on a feed that is itself waiting.
  feed.feed_held.open();
  EXPECT_EQ(answer.get(), CommandAnswer::ok("null"));
}

TEST(UpdaterPlugin, InstallsTheSignedPackageReportingItsProgress) {
  Feed feed;
  // More than two progress steps of 262144 bytes, so reports are sent during the download as well
  // as after it.
  const std::string package(600'000, 'p');
  feed.offer(package);
  Updater updater(feed);
  ASSERT_EQ(updater.install(), CommandAnswer::ok("null"));
  EXPECT_EQ(read_all(updater.program), package);
  struct stat info {};
  ASSERT_EQ(::stat(updater.program.c_str(), &info), 0);
  // The mask keeps the permission and set-id bits and drops the file type. The constructor wrote
  // the old program without execute permission, so 0755 can only come from the install.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // An assertion, because front() and back() below need events to exist. They are read without the
  // mutex: the job sent the last one before it answered, and that answer has arrived.
  ASSERT_GE(updater.events.size(), 3u);
  EXPECT_EQ(updater.events.front(), (nlohmann::json{{"id", "update-1"}, {"event", "Started"}, {"contentLength", 600'000}}));
  EXPECT_EQ(updater.events.back(), (nlohmann::json{{"id", "update-1"}, {"event", "Finished"}}));
  std::size_t received = 0;
  // Skips the first and last events. Writing `i + 1 < size` avoids subtracting from an unsigned
  // size.
  for (std::size_t i = 1; i + 1 < updater.events.size(); ++i) {
    EXPECT_EQ(updater.events[i]["event"], "Progress");
    received += updater.events[i]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(received, package.size());
  // The offer was used up.
  EXPECT_EQ(updater.call("download_and_install", {{"id", "update-1"}}),
            CommandAnswer::failure("no update update-1 is on offer"));
}

// Each case changes the package after offer() has signed its size and digest, so the signed offer
// stays valid and the download has to catch the difference. A changed byte keeps the size right
// and is left to the digest; extra bytes are caught from the Content-Length if there is one, and
// otherwise by counting.
TEST(UpdaterPlugin, ABadDownloadFailsAndLeavesTheProgram) {
  const std::string package(300'000, 'p');
  struct Case {
    std::string name;
    std::function<void(Feed&)> serve;
    std::string error;
  };
  const Case cases[] = {
      {"one byte changed", [&](Feed& f) { f.package[1000] = 'q'; }, "the package's SHA-256 digest is not the signed one"},
      {"announced longer", [&](Feed& f) {
         f.package += "extra";
         f.announced = f.package.size();
       }, "the package is announced as 300005 bytes, not the signed 300000"},
      {"longer without a length", [&](Feed& f) {
         f.package += "extra";
         f.announced.reset();
       }, "the package is longer than the signed 300000 bytes"},
      {"shorter without a length", [&](Feed& f) {
         f.package.resize(1000);
         f.announced.reset();
       }, "the package ended after 1000 of 300000 bytes"},
      {"stalled", [&](Feed& f) { f.hold_after = 100'000; }, "fetching {origin}/package failed: reading stopped or ran past its time limit"},
  };
  for (const Case& c : cases) {
    // A new feed for each case, so that a hold or a missing length does not carry over to the
    // next.
    Feed feed;
    feed.offer(package);
    c.serve(feed);
    // The short read limit makes the stalled case end after about a second without data.
    Updater updater(feed, true, FetchLimits{.connect = std::chrono::seconds(5), .each_read = std::chrono::seconds(1)});
    const auto answer = updater.install();
    std::string error = c.error;
    // The port is known only once the feed runs, so the table holds a marker, 8 characters long,
    // that is replaced here.
    if (const auto at = error.find("{origin}"); at != std::string::npos) error.replace(at, 8, feed.origin());
    EXPECT_EQ(answer, CommandAnswer::failure(error)) << c.name;
    EXPECT_EQ(read_all(updater.program), "running program") << c.name;
    // The one entry left is the program itself: the partly written package beside it must be gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(updater.folder), fs::directory_iterator()), 1) << c.name;
  }
}

TEST(UpdaterPlugin, DownloadNeedsTheIdOfAnOffer) {
  Feed feed;
  Updater updater(feed);
  EXPECT_EQ(updater.call("download_and_install", nlohmann::json::object()),
            CommandAnswer::failure("updater.download_and_install needs a text `id`"));
  // Nothing has been checked in this test, so no id exists yet, however well formed it looks.
  EXPECT_EQ(updater.call("download_and_install", {{"id", "update-7"}}),
            CommandAnswer::failure("no update update-7 is on offer"));
  auto reply = std::make_shared<OnceResolver>(std::make_shared<FutureAnswer>());
  EXPECT_FALSE(updater.plugin->call_async("download", nlohmann::json::object(), reply));
  // A refused operation must leave the reply open, so that the caller can still answer it.
  EXPECT_FALSE(reply->answered());
}

}  // namespace
}  // namespace benthorix::shell::update
