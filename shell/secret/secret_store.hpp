#pragma once

#include <expected>
#include <optional>
#include <string>

namespace benthorix::shell::secret {

// The desktop's store of the one session secret, the bearer token. Each call blocks until the store
// answers (a locked keyring may wait on its unlock prompt), so callers run it on the blocking pool
// under a time limit. Errors say why the store could not be reached and never carry the token.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The stored token, or nullopt when none is stored.
  virtual std::expected<std::optional<std::string>, std::string> read_token() = 0;
  // Replaces the stored token.
  virtual std::expected<void, std::string> write_token(const std::string& token) = 0;
  // Removes the stored token; succeeds when none was stored.
  virtual std::expected<void, std::string> clear_token() = 0;
};

}  // namespace benthorix::shell::secret
