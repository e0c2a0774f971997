#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/input/read_error.hpp"
#include "engine/tools/tool_types.hpp"

// CNS and OTU of one exposure at a constant ppO2, with the time to each limit and their ratings.
namespace benthorix::engine::tools {

struct OxygenExposureInput {
  double ppo2_bar = 0.0;
  double duration_min = 0.0;
};

struct OxygenExposureResult {
  double cns_percent = 0.0;
  double otu = 0.0;
  std::optional<double> single_exposure_limit_min{};  // none when the CNS rate is 0
  std::optional<double> otu_limit_min{};              // none when the OTU rate is 0
  LimitStatus cns_status = LimitStatus::Ok;
  LimitStatus otu_status = LimitStatus::Ok;
};

// An object or [ppo2Bar, durationMin].
input::ReadResult<OxygenExposureInput> deserialize_oxygen_exposure_input(const nlohmann::json& value);

// The doses of the exposure through the core's CNS table and OTU rate; the ppO2 must lie in
// (0, 3] bar and the time must not be negative, else the first failure's sentence.
std::expected<OxygenExposureResult, std::string> oxygen_exposure(const OxygenExposureInput& in);

// The result in writer order, with the four fixed levels last.
nlohmann::ordered_json oxygen_exposure_json(const OxygenExposureResult& result);

}  // namespace benthorix::engine::tools
