/*
 * Reduces UUID texts to one form, so that comparing two of them is plain string equality.
 */
#include "computers/ble/uuid.hpp"

#include <algorithm>

namespace benthorix::computers::ble {
namespace {

bool is_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

}  // namespace

std::string canonical_uuid(std::string_view uuid) {
  std::string text(uuid);
  if ((text.size() == 4 || text.size() == 8) && is_hex(text)) {
    // Pads to eight digits first: "fe1f" becomes "0000fe1f-0000-1000-8000-00805f9b34fb".
    text = std::string(8 - text.size(), '0') + text + "-0000-1000-8000-00805f9b34fb";
  }
  // Lower-cases ASCII letters only, independent of the locale; other characters pass unchanged.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

bool same_uuid(std::string_view a, std::string_view b) { return canonical_uuid(a) == canonical_uuid(b); }

}  // namespace benthorix::computers::ble
