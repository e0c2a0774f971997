/*
 * Both commands turn a FIT file into the JSON text of its dive pairs, one starting from a path and
 * the other from base64 text. Each checks its argument in the coroutine, then hands the slow work
 * to a job on the blocking pool. The two jobs differ only in how they obtain the bytes and meet in
 * fit_import_answer, so equal bytes give equal answers. Failures travel as strings inside expected
 * values until answer_of turns them into the command's answer.
 */
#include "computers/garmin/fit_import.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "computers/garmin/dive_records.hpp"
#include "computers/garmin/fit_dives.hpp"
#include "engine/core/json_writer.hpp"
#include "engine/input/value_readers.hpp"
#include "shell/core/dispatch/command_args.hpp"
#include "shell/core/log/logger.hpp"
#include "shell/core/runtime/runtime.hpp"
#include "shell/core/save/save_file_base64.hpp"
#include "shell/core/save/save_file_write.hpp"

namespace benthorix::computers::garmin {
namespace {

constexpr std::string_view kLogTarget = "benthorix_lib::garmin::commands";

// Closes the descriptor on every return from read_fit_import_file. Copying is deleted because two
// owners would close the same number twice, perhaps after the system had reused it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

using ImportOutcome = std::expected<std::string, std::string>;

// The outer error means the job itself failed to run to its end and gets a prefix; the inner one
// is the import's own message and passes unchanged. The outer layer must be tested first, since
// `*outcome` needs a value.
shell::CommandAnswer answer_of(std::expected<ImportOutcome, std::string> outcome) {
  if (!outcome) return shell::CommandAnswer::failure("Import task failed: " + outcome.error());
  if (!*outcome) return shell::CommandAnswer::failure(std::move(outcome->error()));
  return shell::CommandAnswer::ok(std::move(**outcome));
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_fit_import_file(const std::string& path) {
  const auto failed = [&](std::string_view why) { return std::unexpected(fmt::format("Could not read {}: {}", path, why)); };
  // Without blocking, so a FIFO with no writer opens at once and is refused below.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return failed(shell::os_error_text(errno));
  struct stat status {};
  // Asks about the open descriptor, not the path, so the file checked is the file read even if the
  // path is replaced meanwhile.
  if (::fstat(file.get(), &status) != 0) return failed(shell::os_error_text(errno));
  if (!S_ISREG(status.st_mode)) return failed("not a regular file");
  if (static_cast<std::uint64_t>(status.st_size) > kMaxFitImportBytes) return failed("larger than 64 MiB");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (true) {
    // The file may grow while it is read: the limit holds for what is read, not what was seen.
    if (filled == bytes.size()) {
      // A full buffer must grow before the next read, because a read of zero bytes returns 0 and
      // would pass for the end of the file. A 100-byte file fills the buffer, grows it to 65636,
      // and then gets the real 0.
      if (bytes.size() > kMaxFitImportBytes) return failed("larger than 64 MiB");
      // The cap leaves one byte beyond the limit: a file of exactly 64 MiB ends with that byte
      // unused, while a longer one fills it and is refused on the next pass.
      bytes.resize(std::min<std::size_t>(bytes.size() + 65536, kMaxFitImportBytes + 1));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(shell::os_error_text(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kMaxFitImportBytes) return failed("larger than 64 MiB");
  bytes.resize(filled);
  return bytes;
}

std::expected<std::string, std::string> fit_import_answer(const std::vector<std::uint8_t>& bytes) {
  auto parsed = parse_fit_dives(bytes);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return engine::core::write_json(fit_dive_to_pair(*parsed, 0));
}

asio::awaitable<shell::CommandAnswer> import_garmin_fit(const shell::Invocation& call) {
  auto path = shell::read_arg(call, "path", engine::input::read_string);
  if (!path) co_return shell::CommandAnswer::failure(std::move(path.error()));
  shell::log::log_info(kLogTarget, fmt::format("[garmin] import_garmin_fit - {}", *path));
  // The job owns the path, as it runs on another thread. The log line has to come before this
  // move.
  auto job = [path = std::move(*path)]() -> ImportOutcome {
    auto bytes = read_fit_import_file(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return fit_import_answer(*bytes);
  };
  auto outcome = co_await shell::AsyncRuntime::shared().run_blocking(std::move(job));
  co_return answer_of(std::move(outcome));
}

asio::awaitable<shell::CommandAnswer> import_garmin_fit_data(const shell::Invocation& call) {
  auto text = shell::read_arg(call, "dataBase64", engine::input::read_string);
  if (!text) co_return shell::CommandAnswer::failure(std::move(text.error()));
  shell::log::log_info(kLogTarget, fmt::format("[garmin] import_garmin_fit_data - {} b64 chars", text->size()));
  auto job = [text = std::move(*text)]() -> ImportOutcome {
    auto bytes = shell::decode_base64(text);
    if (!bytes) return std::unexpected("Invalid base64: " + bytes.error());
    return fit_import_answer(*bytes);
  };
  auto outcome = co_await shell::AsyncRuntime::shared().run_blocking(std::move(job));
  co_return answer_of(std::move(outcome));
}

void register_fit_import_commands(shell::Dispatcher& dispatcher) {
  dispatcher.add_async("import_garmin_fit", import_garmin_fit);
  dispatcher.add_async("import_garmin_fit_data", import_garmin_fit_data);
}

}  // namespace benthorix::computers::garmin
