/*
 * Turns GLib variants into plain C++ values. merge_properties fills a Properties map, and each
 * reader looks its name up through find, which lets a value through only when its type matches,
 * then copies the contents out, so results do not depend on the map afterwards. A missing or
 * mistyped property gives nullopt from the single-value and list readers, but an empty map from
 * the two dictionary readers.
 */
#include "computers/ble/bluez/gvariant_read.hpp"

namespace benthorix::computers::bluez {
namespace {

// The pointer is borrowed from the map and must not be unreferenced; it lasts only as long as that
// entry.
GVariant* find(const Properties& properties, const std::string& name, const char* type) {
  const auto found = properties.find(name);
  if (found == properties.end() || found->second == nullptr) return nullptr;
  if (!g_variant_is_of_type(found->second.get(), G_VARIANT_TYPE(type))) return nullptr;
  return found->second.get();
}

}  // namespace

void merge_properties(GVariant* dictionary, Properties& into) {
  if (dictionary == nullptr || !g_variant_is_of_type(dictionary, G_VARIANT_TYPE("a{sv}"))) return;
  GVariantIter iter;
  g_variant_iter_init(&iter, dictionary);
  const gchar* name = nullptr;
  // "{&sv}" lends the name but hands over a reference of the value, which the Variant in the map
  // then owns; replacing an entry releases its former value.
  GVariant* value = nullptr;
  while (g_variant_iter_next(&iter, "{&sv}", &name, &value)) into[name] = Variant(value);
}

std::optional<std::string> read_string(const Properties& properties, const std::string& name) {
  GVariant* value = find(properties, name, "s");
  // An object path has its own D-Bus type, yet g_variant_get_string reads both.
  if (value == nullptr) value = find(properties, name, "o");
  if (value == nullptr) return std::nullopt;
  gsize length = 0;
  const gchar* text = g_variant_get_string(value, &length);
  return std::string(text, length);
}

std::optional<bool> read_bool(const Properties& properties, const std::string& name) {
  GVariant* value = find(properties, name, "b");
  if (value == nullptr) return std::nullopt;
  return g_variant_get_boolean(value) != FALSE;
}

std::optional<std::int16_t> read_int16(const Properties& properties, const std::string& name) {
  GVariant* value = find(properties, name, "n");
  if (value == nullptr) return std::nullopt;
  return static_cast<std::int16_t>(g_variant_get_int16(value));
}

std::optional<std::vector<std::string>> read_strings(const Properties& properties, const std::string& name) {
  GVariant* value = find(properties, name, "as");
  if (value == nullptr) return std::nullopt;
  std::vector<std::string> texts;
  GVariantIter iter;
  g_variant_iter_init(&iter, value);
  // "&s" lends text that belongs to the array, so it is copied into the vector. An empty array
  // gives an empty vector, not nullopt.
  const gchar* text = nullptr;
  while (g_variant_iter_next(&iter, "&s", &text)) texts.emplace_back(text);
  return texts;
}

std::optional<ble::Bytes> bytes_of(GVariant* value) {
  if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE("ay"))) return std::nullopt;
  gsize length = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(value, &length, 1));
  // The data pointer of an empty array may be null. The result is then present but empty, which
  // callers can tell from nullopt.
  if (length == 0 || data == nullptr) return ble::Bytes{};
  return ble::Bytes(data, data + length);
}

std::optional<ble::Bytes> read_bytes(const Properties& properties, const std::string& name) {
  return bytes_of(find(properties, name, "ay"));
}

std::map<std::uint16_t, ble::Bytes> read_manufacturer_data(const Properties& properties, const std::string& name) {
  std::map<std::uint16_t, ble::Bytes> data;
  GVariant* value = find(properties, name, "a{qv}");
  if (value == nullptr) return data;
  GVariantIter iter;
  g_variant_iter_init(&iter, value);
  guint16 company = 0;
  GVariant* inner = nullptr;
  while (g_variant_iter_next(&iter, "{qv}", &company, &inner)) {
    // The iterator hands over a reference on each pass; held releases it, also when the entry is
    // skipped. For example, {1: ay 0A 0B, 2: s "x"} gives only data[1] = 0A 0B.
    const Variant held(inner);
    if (auto bytes = bytes_of(inner)) data[company] = std::move(*bytes);
  }
  return data;
}

std::map<std::string, ble::Bytes> read_service_data(const Properties& properties, const std::string& name) {
  std::map<std::string, ble::Bytes> data;
  GVariant* value = find(properties, name, "a{sv}");
  if (value == nullptr) return data;
  GVariantIter iter;
  g_variant_iter_init(&iter, value);
  const gchar* uuid = nullptr;
  GVariant* inner = nullptr;
  while (g_variant_iter_next(&iter, "{&sv}", &uuid, &inner)) {
    const Variant held(inner);
    // uuid is borrowed from the dictionary; indexing the map makes its own copy of the key.
    if (auto bytes = bytes_of(inner)) data[uuid] = std::move(*bytes);
  }
  return data;
}

}  // namespace benthorix::computers::bluez
