#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace benthorix::shell::bridge {

// The random key that every page call must carry: drawn anew at each start from the system's
// cryptographic source, never written to disk, logged or shown.
class InvokeKey {
 public:
  // 32 random bytes as 64 lower-case hex digits; fails with the system's text.
  static std::expected<InvokeKey, std::string> draw();
  static InvokeKey from_text(std::string text) { return InvokeKey(std::move(text)); }

  // Compares in time independent of where the texts differ.
  bool matches(std::string_view candidate) const;

  // For the bootstrap script only.
  const std::string& text() const { return text_; }

 private:
  explicit InvokeKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace benthorix::shell::bridge
