/*
 * Holds the compartment tables of seven parameter sets, wraps each table with its descriptive
 * data, and resolves a variant to its set. A lookup turns the variant into an index, which picks a
 * pointer from a fixed catalogue; ThalmannModel then keeps a span over that set's rows. Everything
 * is constexpr with static storage, so those references and spans stay valid for the whole run.
 * Row order within a table matters, because tensions and rates are matched to compartments by
 * index.
 */
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "engine/input/plan_enumerations.hpp"

namespace benthorix::engine::thalmann {

// One compartment of a parameter set. The M-value at ambient pressure P is
// m_value_intercept + m_value_slope × (P − P_ref), P_ref the reference surface pressure.
struct ThalmannCompartment {
  // A half-time T gives the rate ln 2 / T: 10 min is about 0.0693 per minute.
  double n2_half_time_min;
  // Multiplies the washout rate only. A 20-min half-time with SDR 0.67 washes out as if it were
  // about 29.9 min, and with SDR 2 as if it were 10 min.
  double n2_sdr;
  double he_half_time_min;
  double he_sdr;
  // The M-value at P_ref itself, where the slope term is zero.
  double m_value_intercept;  // bar
  // Above 1, the tolerated tension rises faster than the ambient pressure. Solving the M-value for
  // the pressure divides by this, so it must not be zero.
  double m_value_slope;      // dimensionless
  // Compares the doubles exactly, with no tolerance.
  bool operator==(const ThalmannCompartment&) const = default;
};

// A published parameterisation of the E-L model. Only `compartments` is read by any operation;
// the rest identifies and describes the set.
struct ThalmannParameterSet {
  // In percent, so 2.3 means 2.3 %, not a fraction. Empty when the set states no target.
  std::optional<double> pdcs_target_percent;
  // A view, not a copy: the array behind it must outlive the set, which the namespace-scope tables
  // below do.
  std::span<const ThalmannCompartment> compartments;
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::string_view category;
  double range_low;
  double range_high;
};

// Shared by the six He-O₂ sets so that their category texts stay identical.
inline constexpr std::string_view kHeO2CcrCategory = "He-O₂ CCR (1.3 atm PO₂)";

// He half-times of VVal-79 are the N2 half-times / 2.65; the intercepts are surface M-values
// in fsw × (1.01325 / 33). The literals below are those doubles exactly.
inline constexpr std::array<ThalmannCompartment, 9> kVVal79Compartments{{
    {5, 1, 1.8867924528301887, 1, 3.0489613636363635, 1},
    {10, 1, 3.7735849056603774, 1, 2.692788636363636, 1},
    {20, 1, 7.547169811320755, 1, 2.3949545454545453, 1},
    {40, 1, 15.09433962264151, 1, 1.7194545454545453, 1},
    {80, 1, 30.18867924528302, 1, 1.4891704545454545, 1},
    {120, 1, 45.28301886792453, 1, 1.3970568181818181, 1},
    {160, 1, 60.37735849056604, 1, 1.3663522727272726, 1},
    {200, 1, 75.47169811320755, 1, 1.351, 1},
    {240, 1, 90.56603773584906, 1, 1.3356477272727272, 1},
}};

// Columns follow the struct: N2 half-time and SDR, He half-time and SDR, intercept, slope. Both
// gases carry the same numbers in the He-O₂ tables, so they differ only in their pressures.
inline constexpr std::array<ThalmannCompartment, 3> kXValHe8023Compartments{{
    {10, 1.0, 10, 1.0, 2.026991272727273, 1.0},
    {20, 0.67, 20, 0.67, 2.543103977272727, 1.0},
    {210, 1.0, 210, 1.0, 1.0490207954545454, 1.0},
}};

// Two rows share the 20-min half-time and differ in SDR and intercept, so a half-time does not
// identify a row. The 120-min row has slope 2: one bar above P_ref its M-value is 1.2813 + 2 =
// 3.2813 bar.
inline constexpr std::array<ThalmannCompartment, 5> kXValHe9023Compartments{{
    {10, 1.0, 10, 1.0, 2.6098863636363636, 1.0},
    {20, 2.0, 20, 2.0, 1.965090909090909, 1.0},
    {20, 0.67, 20, 0.67, 2.5484772727272724, 1.0},
    {120, 1.0, 120, 1.0, 1.2813313863636364, 2.0},
    {210, 1.0, 210, 1.0, 1.0490207954545454, 1.0},
}};

// Only the slow row has a slope other than 1. One bar above P_ref it tolerates 1.1752 + 1.188 =
// 2.3632 bar.
inline constexpr std::array<ThalmannCompartment, 3> kXValHe8040Compartments{{
    {10, 1.0, 10, 1.0, 2.1744959090909086, 1.0},
    {20, 0.67, 20, 0.67, 2.5547409999999995, 1.0},
    {200, 1.0, 200, 1.0, 1.1751857727272728, 1.188},
}};

// The first four rows equal those of kXValHe9023Compartments and the last equals the slow row of
// kXValHe8040Compartments. The values are repeated, not shared, so a change to one table does not
// reach the others.
inline constexpr std::array<ThalmannCompartment, 5> kXValHe9040Compartments{{
    {10, 1.0, 10, 1.0, 2.6098863636363636, 1.0},
    {20, 2.0, 20, 2.0, 1.965090909090909, 1.0},
    {20, 0.67, 20, 0.67, 2.5484772727272724, 1.0},
    {120, 1.0, 120, 1.0, 1.2813313863636364, 2.0},
    {200, 1.0, 200, 1.0, 1.1751857727272728, 1.188},
}};

// The slow row is faster than in the 8_023 and 8_040 tables, 190 min against 210 and 200, and has
// a higher intercept and slope, so it tolerates more at every pressure from P_ref up.
inline constexpr std::array<ThalmannCompartment, 3> kXValHe8050Compartments{{
    {10, 1.0, 10, 1.0, 2.195375, 1.0},
    {20, 0.67, 20, 0.67, 2.55372775, 1.0},
    {190, 1.0, 190, 1.0, 1.2415997045454543, 1.31},
}};

// Same first four rows as the other two five-row tables; only the slow row, taken from
// kXValHe8050Compartments, sets it apart.
inline constexpr std::array<ThalmannCompartment, 5> kXValHe9050Compartments{{
    {10, 1.0, 10, 1.0, 2.6098863636363636, 1.0},
    {20, 2.0, 20, 2.0, 1.965090909090909, 1.0},
    {20, 0.67, 20, 0.67, 2.5484772727272724, 1.0},
    {120, 1.0, 120, 1.0, 1.2813313863636364, 2.0},
    {190, 1.0, 190, 1.0, 1.2415997045454543, 1.31},
}};

// Initialised by position, so the values must follow the field order of the struct. The four texts
// share one type, as do the two range limits, and a swap between them would compile.
inline constexpr ThalmannParameterSet kVVal79{
    std::nullopt,
    kVVal79Compartments,
    "VVal-79",
    "VVal-79 (Air/N₂-O₂)",
    "9-compartment N₂/air parameter set (Thalmann, NEDU, 2016) used in the U.S. Navy air decompression tables; "
    "for open-circuit air and N₂-O₂ nitrox diving. No PDCS target: tables are deterministic, a margin implied by "
    "man-testing.",
    "Air / N₂-O₂ OC",
    0.0,
    300.0,
};

// The span takes its length from the array, so adding a row to the table changes the compartment
// count of the set without an edit here.
inline constexpr ThalmannParameterSet kXValHe8023{
    2.3,
    kXValHe8023Compartments,
    "XVal-He-8_023",
    "XVal-He-8_023 (He-O₂ CCR, 2.3%)",
    "3-compartment He-O₂ CCR parameter set fitted to 2.3 % PDCS LEM-he8n25 schedules (NEDU TR 18-05, 2018). "
    "Intended (per the claimed but UNVERIFIED source) for 1.3 atm constant PO₂ He-O₂ diving to 300 fsw - not "
    "independently validated in this codebase. 3-compartment baseline variant - XVal-He-9_023 is preferred for its "
    "superior no-stop-limit compatibility. SDR=0.67 on the 20-min compartment produces the characteristic "
    "intermediate deco stops.",
    kHeO2CcrCategory,
    0.0,
    300.0,
};

inline constexpr ThalmannParameterSet kXValHe9023{
    2.3,
    kXValHe9023Compartments,
    "XVal-He-9_023",
    "XVal-He-9_023 (He-O₂ CCR, 2.3%)",
    "5-compartment He-O₂ CCR parameter set matched to 2.3 % PDCS LEM-he8n25 schedules (NEDU TR 18-05, 2018). Adds "
    "fast-washout (SDR=2) and 120-min reference compartments over XVal-He-8_023 to reproduce XVal-He-4 no-stop "
    "limits for 90 fsw and deeper. Intended (per the claimed but UNVERIFIED source) for 1.3 atm PO₂ He-O₂ CCR "
    "diving to 300 fsw; the claim that it covers the full Navy Diving Manual depth range is not independently "
    "verified.",
    kHeO2CcrCategory,
    0.0,
    300.0,
};

inline constexpr ThalmannParameterSet kXValHe8040{
    4.0,
    kXValHe8040Compartments,
    "XVal-He-8_040",
    "XVal-He-8_040 (He-O₂ CCR, 4.0%)",
    "3-compartment He-O₂ CCR parameter set for accelerated decompression at 4 % PDCS (NEDU TR 18-05, 2018). "
    "β1=1.188 on the 200-min slow compartment characteristically shortens long shallow stops relative to 2.3 % "
    "variants. Intended for operations where shorter decompression time is accepted at higher DCS risk; requires "
    "mission justification. Not designed to match Navy Diving Manual no-stop limits.",
    kHeO2CcrCategory,
    0.0,
    300.0,
};

// Shares its 4.0 target with kXValHe8040; for calculation, the difference between the two lies in
// their compartment tables.
inline constexpr ThalmannParameterSet kXValHe9040{
    4.0,
    kXValHe9040Compartments,
    "XVal-He-9_040",
    "XVal-He-9_040 (He-O₂ CCR, 4.0%)",
    "5-compartment He-O₂ CCR parameter set for accelerated decompression at 4 % PDCS (NEDU TR 18-05, 2018). "
    "Combines the XVal-He-9_023 fast/reference compartments with the XVal-He-8_040 slow compartment (β1=1.188). "
    "No-stop limits are the same as XVal-He-9_023 for 90 fsw and deeper; supports repetitive group designators "
    "consistent with the 1.3 atm PO₂ He-O₂ Decompression Tables.",
    kHeO2CcrCategory,
    0.0,
    300.0,
};

inline constexpr ThalmannParameterSet kXValHe8050{
    5.0,
    kXValHe8050Compartments,
    "XVal-He-8_050",
    "XVal-He-8_050 (He-O₂ CCR, 5.0%)",
    "3-compartment He-O₂ CCR parameter set for highly accelerated decompression at 5 % PDCS (NEDU TR 18-05, 2018). "
    "β1=1.310 on the 190-min slow compartment produces the most aggressively shortened shallow stops of any NEDU "
    "variant. Only appropriate for exceptional operational circumstances with explicit medical authority; DCS risk "
    "is approximately double the standard 2.3 % target.",
    kHeO2CcrCategory,
    0.0,
    300.0,
};

// Last in the catalogue, at index 6; the next value up already falls back to the first set.
inline constexpr ThalmannParameterSet kXValHe9050{
    5.0,
    kXValHe9050Compartments,
    "XVal-He-9_050",
    "XVal-He-9_050 (He-O₂ CCR, 5.0%)",
    "5-compartment He-O₂ CCR parameter set for highly accelerated decompression at 5 % PDCS (NEDU TR 18-05, 2018). "
    "Combines the XVal-He-9_023 fast/reference compartments with the XVal-He-8_050 slow compartment (β1=1.310). "
    "No-stop limits are the same as XVal-He-9_023 for 90 fsw and deeper; supports repetitive group designators. "
    "Intended for extended single dives under special authority.",
    kHeO2CcrCategory,
    0.0,
    300.0,
};

// The seven sets in ThalmannVariant order (VVal79 = 0 … XValHe9050 = 6).
inline constexpr std::array<const ThalmannParameterSet*, 7> kThalmannParameterSets{
    &kVVal79, &kXValHe8023, &kXValHe9023, &kXValHe8040, &kXValHe9040, &kXValHe8050, &kXValHe9050,
};

// Position of a variant in the catalogue; a value outside the seven is served by VVal-79.
constexpr std::size_t variant_index(input::ThalmannVariant variant) {
  // The conversion is to an unsigned type, so a negative value would become a very large index and
  // fail the range test below as well.
  const auto index = static_cast<std::size_t>(variant);
  // Index 6 is kept, while 7 or 9 becomes 0, the position of VVal-79.
  return index < kThalmannParameterSets.size() ? index : 0;
}

// The parameter set of a variant (VVal-79 for a value outside the seven).
constexpr const ThalmannParameterSet& parameter_set(input::ThalmannVariant variant) {
  // The index is already within the array and each entry is the address of a constant, so neither
  // the subscript nor the dereference needs a check. Position is the only link between a variant
  // and its set, so the catalogue must keep the order of the enumeration.
  return *kThalmannParameterSets[variant_index(variant)];
}

}  // namespace benthorix::engine::thalmann
