#pragma once

#include <memory>
#include <string>

#include "shell/secret/secret_store.hpp"

namespace benthorix::shell::secret {

// The Secret Service on the session bus, through libsecret: one item of our own schema, keyed by
// the application identifier, in the default collection.
std::shared_ptr<SecretStore> make_libsecret_store(std::string application_identifier);

}  // namespace benthorix::shell::secret
