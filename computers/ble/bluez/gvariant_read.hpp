#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>

#include "computers/ble/bytes.hpp"

// Reading BlueZ's property values: every value's D-Bus type is checked before it is read, and a
// value of another type counts as absent, never as a GLib assertion.
namespace benthorix::computers::bluez {

struct VariantUnref {
  void operator()(GVariant* value) const {
    if (value != nullptr) g_variant_unref(value);
  }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Takes a reference of `value` (sinking a floating one).
inline Variant hold_variant(GVariant* value) { return Variant(value != nullptr ? g_variant_ref_sink(value) : nullptr); }

// One object interface's properties, by name, each the value inside its variant.
using Properties = std::map<std::string, Variant>;

// Adds the entries of an a{sv} dictionary to `into`, replacing those of the same name; a value of
// another type than a{sv} adds nothing.
void merge_properties(GVariant* dictionary, Properties& into);

std::optional<std::string> read_string(const Properties& properties, const std::string& name);  // s or o
std::optional<bool> read_bool(const Properties& properties, const std::string& name);
std::optional<std::int16_t> read_int16(const Properties& properties, const std::string& name);
std::optional<std::vector<std::string>> read_strings(const Properties& properties, const std::string& name);
std::optional<ble::Bytes> read_bytes(const Properties& properties, const std::string& name);
// a{qv} whose values are ay; entries of another type are left out.
std::map<std::uint16_t, ble::Bytes> read_manufacturer_data(const Properties& properties, const std::string& name);
// a{sv} whose values are ay; entries of another type are left out.
std::map<std::string, ble::Bytes> read_service_data(const Properties& properties, const std::string& name);

// The bytes of an ay value; nullopt for another type.
std::optional<ble::Bytes> bytes_of(GVariant* value);

}  // namespace benthorix::computers::bluez
