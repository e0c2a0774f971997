#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/plan/cylinder_group.hpp"
#include "engine/plan/gas_accounting.hpp"
#include "engine/plan/gas_ledger.hpp"

namespace benthorix::engine::plan {

// The ledger of one cylinder group over rows 0 to last_row: its phases with their schedule text
// ("Descend to 30 m", "Level 1 at 30 m", "Stop at 6.1 m", ...), totals, reserve and verdict.
// Never fails: without a known size the size-dependent figures are absent and the verdict Unknown.
GasLedgerEntry gas_ledger_entry(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                                std::span<const std::optional<RowRange>> level_ranges, std::size_t last_row,
                                const CylinderGroup& group);
// The same over `segments`, the counted_segments of the same context and rows.
GasLedgerEntry gas_ledger_entry(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                                std::span<const std::optional<SegmentUse>> segments,
                                std::span<const std::optional<RowRange>> level_ranges, std::size_t last_row,
                                const CylinderGroup& group);

// Stable sort by first breath, earliest first; entries never breathed come last.
void sort_ledger_by_first_use(std::vector<GasLedgerEntry>& entries);

// The entry of each label that some gas carries, in label order (not sorted).
std::vector<GasLedgerEntry> build_schedule_text(std::span<const std::string> labels,
                                                std::span<const IndexedGas> gases,
                                                const GasAccountingContext& context,
                                                std::span<const core::RuntimeRow> rows,
                                                std::span<const std::optional<RowRange>> level_ranges,
                                                std::size_t last_row);

}  // namespace benthorix::engine::plan
