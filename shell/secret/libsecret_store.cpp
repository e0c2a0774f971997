/*
 * Looks up, stores and removes a single password item through libsecret's blocking calls, and
 * turns each GError into the error text of a std::expected. The three operations pass the same
 * schema and the same "application" attribute, so what one writes the others find. The class is
 * hidden in the unnamed namespace and reached through the factory at the end.
 */
#include "shell/secret/libsecret_store.hpp"

#include <libsecret/secret.h>

#include <utility>

namespace benthorix::shell::secret {
namespace {

// A GError's message, freed here.
std::string take_message(GError* error) {
  std::string message = error->message != nullptr ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

class LibsecretStore final : public SecretStore {
 public:
  explicit LibsecretStore(std::string application_identifier)
      : application_(std::move(application_identifier)), schema_name_(application_ + ".SessionToken") {
    // The schema keeps a bare pointer into schema_name_, so the object must stay where it was
    // built; make_shared constructs it in place. schema_name_ is itself built from application_,
    // which is why application_ is declared first.
    schema_.name = schema_name_.c_str();
    schema_.flags = SECRET_SCHEMA_NONE;
    schema_.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema_.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  }

  std::expected<std::optional<std::string>, std::string> read_token() override {
    GError* error = nullptr;
    // The last nullptr ends the variadic attribute list. A null result counts as "no item" only
    // after error has been checked.
    gchar* found = secret_password_lookup_sync(&schema_, nullptr, &error, "application", application_.c_str(), nullptr);
    if (error != nullptr) return std::unexpected(take_message(error));
    if (found == nullptr) return std::optional<std::string>();
    // Copied first, because secret_password_free wipes and releases libsecret's buffer.
    std::string token(found);
    secret_password_free(found);
    return std::optional<std::string>(std::move(token));
  }

  std::expected<void, std::string> write_token(const std::string& token) override {
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(&schema_, SECRET_COLLECTION_DEFAULT, "Benthorix session",
                                                       token.c_str(), nullptr, &error, "application",
                                                       application_.c_str(), nullptr);
    if (error != nullptr) return std::unexpected(take_message(error));
    if (!stored) return std::unexpected("the item was not stored");
    return {};
  }

  std::expected<void, std::string> clear_token() override {
    GError* error = nullptr;
    // The returned flag is left unread: without an error, false just means that nothing matched,
    // which counts as success.
    secret_password_clear_sync(&schema_, nullptr, &error, "application", application_.c_str(), nullptr);
    if (error != nullptr) return std::unexpected(take_message(error));
    return {};
  }

 private:
  std::string application_;
  std::string schema_name_;
  SecretSchema schema_{};
};

}  // namespace

std::shared_ptr<SecretStore> make_libsecret_store(std::string application_identifier) {
  return std::make_shared<LibsecretStore>(std::move(application_identifier));
}

}  // namespace benthorix::shell::secret
