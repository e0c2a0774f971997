#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>
#include <variant>
#include <vector>

namespace benthorix::shell {

// What a later launch hands to the running instance.
struct LaunchRequest {
  std::vector<std::string> args;  // program path first
  std::string cwd;                // empty when the launch could not read its own
  bool operator==(const LaunchRequest&) const = default;
};

struct SingleInstanceOptions {
  std::filesystem::path socket_path;
  // The user whose instances these are; a peer of any other uid is refused both ways.
  uid_t own_uid = 0;
  // The longest wait for the other side of a hand-over: connecting, sending, or the running
  // instance's acknowledgement.
  std::chrono::milliseconds handover_limit{10000};
};

// The per-user socket of `identifier`: "$XDG_RUNTIME_DIR/<identifier>.instance", or, when that is
// unset, relative or no folder, "<tmp>/<identifier>-<uid>/instance" in a folder created for the
// user alone ($TMPDIR, else /tmp).
// Fails when that folder is not the user's own with no access for others.
std::expected<std::filesystem::path, std::string> instance_socket_path(
    std::string_view identifier, const std::function<const char*(const char*)>& getenv, uid_t uid);

// The running instance's end: accepts later launches on a thread of its own, one at a time, and
// calls `on_launch` there for each before acknowledging it. Owns the listening socket and the
// instance lock; removes the socket and releases the lock when destroyed.
class InstanceServer {
 public:
  using LaunchHandler = std::function<void(LaunchRequest)>;
  InstanceServer(int listen_fd, int lock_fd, SingleInstanceOptions options, LaunchHandler on_launch);
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;
  ~InstanceServer();

 private:
  void serve();
  void serve_one(int fd);

  int listen_fd_;
  int lock_fd_;
  int wake_fd_;
  SingleInstanceOptions options_;
  LaunchHandler on_launch_;
  std::thread thread_;
};

// This launch handed its request to the running instance, which has taken it.
struct HandedOver {};

// Becomes the running instance (taking the lock "<socket>.lock" and listening on the socket, after
// removing a socket that a crashed instance left behind), or hands `launch` to the running one and
// waits until it is taken.
// Fails when the socket's owner is another user, the running instance does not answer within the
// limit, or the socket cannot be used; the text says which.
std::expected<std::variant<std::unique_ptr<InstanceServer>, HandedOver>, std::string> claim_single_instance(
    const SingleInstanceOptions& options, const LaunchRequest& launch, InstanceServer::LaunchHandler on_launch);

}  // namespace benthorix::shell
