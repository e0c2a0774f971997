/*
 * Renders quantity errors as text and turns a failed construction into an invariant failure.
 * to_string dispatches on the error variant through TextForm, which quotes field names and formats
 * numbers in one common style. quantity_invariant_failed puts the caller's reason in front of that
 * text.
 */
#include "engine/core/quantity.hpp"

#include <fmt/format.h>

#include "engine/core/invariant.hpp"
#include "engine/core/number_format.hpp"

namespace benthorix::engine::core {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  // Unsigned, so that bytes from 0x80 up do not compare below 0x20; they pass through unchanged
  // and UTF-8 text stays intact.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

namespace {

// std::visit needs an overload for each alternative, so a new QuantityError type does not compile
// until it has one here.
struct TextForm {
  std::string operator()(const NonFiniteValue& e) const {
    return fmt::format("NonFiniteValue {{ field: {}, value: {} }}", quoted(e.field), format_number(e.value));
  }
  std::string operator()(const OutOfRange& e) const {
    return fmt::format("OutOfRange {{ field: {}, value: {}, min: {}, max: {} }}", quoted(e.field),
                       format_number(e.value), format_number(e.min), format_number(e.max));
  }
  std::string operator()(const InvalidGasComposition& e) const {
    return fmt::format("InvalidGasComposition {{ oxygen: {}, helium: {}, nitrogen: {} }}", format_number(e.oxygen),
                       format_number(e.helium), format_number(e.nitrogen));
  }
  std::string operator()(const InvalidCompartmentIndex& e) const {
    return fmt::format("InvalidCompartmentIndex {{ index: {}, compartment_count: {} }}", e.index,
                       e.compartment_count);
  }
};

}  // namespace

std::string to_string(const QuantityError& error) { return std::visit(TextForm{}, error); }

void quantity_invariant_failed(std::string_view reason, const QuantityError& error) {
  invariant_failed(fmt::format("{}: {}", reason, to_string(error)));
}

}  // namespace benthorix::engine::core
