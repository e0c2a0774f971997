/*
 * Runs claims against a real socket file in a temporary folder: claim_single_instance must either
 * make the caller the server of that file or pass its launch to the server already there. The
 * tests play both instances within one process. The first claim is kept in a variable, because its
 * server lives only as long as that variable holds it, and later claims on the same path act as
 * further launches. Received objects gather what each side was given, so a test can tell who took
 * a launch. The last test covers how the socket's path is chosen.
 */
#include "shell/core/instance/single_instance.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fstream>
#include <cstring>
#include <future>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace benthorix::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Claim = std::expected<std::variant<std::unique_ptr<InstanceServer>, HandedOver>, std::string>;

// The claim itself is tested first, because dereferencing an expected that holds an error is
// undefined.
bool is_server(const Claim& claim) {
  return claim && std::holds_alternative<std::unique_ptr<InstanceServer>>(*claim);
}
bool is_handed_over(const Claim& claim) { return claim && std::holds_alternative<HandedOver>(*claim); }

// The launches a running instance received.
class Received {
 public:
  // The returned handler keeps a pointer to this object, so a Received has to outlive the server
  // it is given to. The tests declare it before the server, which makes it the later of the two to
  // be destroyed.
  InstanceServer::LaunchHandler handler() {
    return [this](LaunchRequest launch) {
      const std::lock_guard lock(mutex_);
      launches_.push_back(std::move(launch));
    };
  }
  // Returns a copy taken under the lock, so a test can compare it while the server may still be
  // adding launches.
  std::vector<LaunchRequest> launches() {
    const std::lock_guard lock(mutex_);
    return launches_;
  }

 private:
  std::mutex mutex_;
  std::vector<LaunchRequest> launches_;
};

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable string;
    // afterwards it holds the name of the new folder.
    std::string pattern = (fs::temp_directory_path() / "bx-instance-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Passing a different uid lets a test pose as another user without a second account: the files
  // and the process still belong to the real one.
  SingleInstanceOptions options(uid_t uid = ::geteuid()) const {
    return SingleInstanceOptions{.socket_path = folder_ / "app.instance", .own_uid = uid, .handover_limit = 5s};
  }

  fs::path folder_;
};

const LaunchRequest kDeepLinkLaunch{{"/usr/bin/benthorix", "benthorix://plans/x"}, "/home/diver"};

TEST_F(SingleInstance, ASecondLaunchHandsItsArgumentsToTheFirst) {
  Received first;
  auto server = claim_single_instance(options(), {{"/usr/bin/benthorix"}, "/"}, first.handler());
  // error() may be read only when there is no value, so the message first checks which of the two
  // the claim holds.
  ASSERT_TRUE(is_server(server)) << (server ? "handed over" : server.error());
  EXPECT_EQ((fs::status(folder_ / "app.instance").permissions() & fs::perms::mask),
            fs::perms::owner_read | fs::perms::owner_write);

  // Covers an empty argument, a space, a byte that is not valid UTF-8, an embedded NUL and an
  // empty folder. The length 13 is given explicitly because a plain C string would end at the NUL,
  // after 7 bytes.
  const LaunchRequest odd{{"/usr/bin/benthorix", "", "two words", std::string("bytes \xFF\0 kept", 13)}, ""};
  Received unused;
  for (const LaunchRequest& launch : {kDeepLinkLaunch, LaunchRequest{{"/usr/bin/benthorix"}, "/tmp"}, odd}) {
    const auto second = claim_single_instance(options(), launch, unused.handler());
    EXPECT_TRUE(is_handed_over(second)) << (second ? "became a server" : second.error());
  }
  EXPECT_EQ(first.launches(), (std::vector<LaunchRequest>{kDeepLinkLaunch, {{"/usr/bin/benthorix"}, "/tmp"}, odd}));
  EXPECT_TRUE(unused.launches().empty());

  // Changing the variant's alternative destroys the server it held, and the socket file must go
  // with it. The next claim then finds the path free and becomes a server.
  server->emplace<HandedOver>();  // the first instance ends
  EXPECT_FALSE(fs::exists(folder_ / "app.instance"));
  EXPECT_TRUE(is_server(claim_single_instance(options(), kDeepLinkLaunch, unused.handler())));
}

TEST_F(SingleInstance, ASocketLeftByACrashIsRemovedAndTheLaunchBecomesTheFirst) {
  // A socket that was bound and never removed, as a crashed instance leaves it.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder_ / "app.instance").native();
  // The extra byte copies the terminating NUL along with the path.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // bind creates the file and close leaves it there. With nobody listening behind it, a connection
  // attempt is refused, which sets this file apart from the socket of a running instance.
  ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(stale);

  Received first;
  auto server = claim_single_instance(options(), kDeepLinkLaunch, first.handler());
  ASSERT_TRUE(is_server(server)) << (server ? "handed over" : server.error());
  Received unused;
  // The replacement has to be a working server, not just a successful claim, so another launch is
  // handed to it.
  EXPECT_TRUE(is_handed_over(claim_single_instance(options(), kDeepLinkLaunch, unused.handler())));
  EXPECT_EQ(first.launches(), std::vector<LaunchRequest>{kDeepLinkLaunch});
}

// A regular file at the socket's path makes the claim fail and stays where it is; only a leftover
// socket may be cleared away.
TEST_F(SingleInstance, RemovesNothingButASocket) {
  std::ofstream(folder_ / "app.instance") << "not a socket";
  Received unused;
  const auto claim = claim_single_instance(options(), kDeepLinkLaunch, unused.handler());
  ASSERT_FALSE(claim);
  EXPECT_EQ(claim.error(), (folder_ / "app.instance").native() + " is in the way of the instance socket");
  EXPECT_TRUE(fs::is_regular_file(folder_ / "app.instance"));
}

TEST_F(SingleInstance, RefusesPeersOfAnotherUserBothWays) {
  const uid_t other = ::geteuid() + 1;
  {
    // The socket's owner is not the launching user: the launch keeps its arguments.
    Received first;
    auto server = claim_single_instance(options(), {{"/usr/bin/benthorix"}, "/"}, first.handler());
    ASSERT_TRUE(is_server(server));
    Received unused;
    // The file belongs to the real user while the options name uid + 1 as their own, so the claim
    // ends in an error that names the real owner.
    const auto claim = claim_single_instance(options(other), kDeepLinkLaunch, unused.handler());
    ASSERT_FALSE(claim);
    EXPECT_EQ(claim.error(), fmt::format("refused the instance socket {}: it belongs to another user (uid {})",
                                         (folder_ / "app.instance").native(), ::geteuid()));
    EXPECT_TRUE(first.launches().empty());
  }
  {
    // The launching user is not the running instance's: it takes nothing.
    Received first;
    // Here the roles are swapped: the launch finds a socket owned by its own user and goes ahead,
    // but the server expects uid + 1 as its peer and turns it down.
    auto server = claim_single_instance(options(other), {{"/usr/bin/benthorix"}, "/"}, first.handler());
    ASSERT_TRUE(is_server(server));
    Received unused;
    const auto claim = claim_single_instance(options(), kDeepLinkLaunch, unused.handler());
    ASSERT_FALSE(claim);
    EXPECT_EQ(claim.error(), "the running instance refused the launch");
    EXPECT_TRUE(first.launches().empty());
  }
}

TEST_F(SingleInstance, AHandOverThatIsNotTakenInTimeFails) {
  std::promise<void> release;
  // A shared_future can be copied into the handler, while a plain future can only be moved.
  std::shared_future<void> released = release.get_future().share();
  auto server = claim_single_instance(options(), {{"/usr/bin/benthorix"}, "/"},
                                      [released](LaunchRequest) { released.wait(); });
  ASSERT_TRUE(is_server(server));
  SingleInstanceOptions impatient = options();
  impatient.handover_limit = 200ms;
  Received unused;
  const auto claim = claim_single_instance(impatient, kDeepLinkLaunch, unused.handler());
  // Released before the assertions, because a failing ASSERT leaves the test at once, and the
  // server, declared after the promise, would be destroyed while its handler still waits.
  release.set_value();
  ASSERT_FALSE(claim);
  EXPECT_EQ(claim.error(), "the running instance did not take the launch within 200 ms");
}

TEST_F(SingleInstance, LiesInTheUsersRuntimeFolderOrAPrivateOne) {
  const std::string runtime = folder_.native();
  const std::string tmp = (folder_ / "tmp").native();
  fs::create_directory(tmp);
  const std::string missing = (folder_ / "no-such-folder").native();
  // Kind 0 gives an existing absolute runtime folder, 1 a relative path and 2 a folder that does
  // not exist. The inner lambda copies runtime_kind because that parameter is gone by the time the
  // lookup is called.
  const auto env = [&](int runtime_kind) {
    return [&, runtime_kind](const char* name) -> const char* {
      if (std::string_view(name) == "XDG_RUNTIME_DIR") {
        return runtime_kind == 0 ? runtime.c_str() : runtime_kind == 1 ? "relative/run" : missing.c_str();
      }
      if (std::string_view(name) == "TMPDIR") return tmp.c_str();
      return nullptr;
    };
  };
  EXPECT_EQ(instance_socket_path("com.benthorix.shell", env(0), 1000),
            folder_ / "com.benthorix.shell.instance");

  const uid_t uid = ::geteuid();
  const fs::path own = fs::path(tmp) / fmt::format("com.benthorix.shell-{}", uid);
  EXPECT_EQ(instance_socket_path("com.benthorix.shell", env(1), uid), own / "instance");
  // The folder already exists from the call before, so this also shows that a private folder is
  // accepted again.
  EXPECT_EQ(instance_socket_path("com.benthorix.shell", env(2), uid), own / "instance");
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::mask, fs::perms::owner_all);

  // Read and search rights for the group are enough for the folder to be refused, even though its
  // owner is right.
  fs::permissions(own, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const auto shared = instance_socket_path("com.benthorix.shell", env(1), uid);
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error(), fmt::format("the folder {} is not a private folder of this user, so it cannot hold "
                                        "the instance socket",
                                        own.native()));
  // The name for uid + 1 differs from own, so the widened rights above play no part; a folder made
  // by this process belongs to uid.
  EXPECT_FALSE(instance_socket_path("com.benthorix.shell", env(1), uid + 1));
}

}  // namespace
}  // namespace benthorix::shell
