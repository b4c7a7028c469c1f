#pragma once
#include <cstddef>

#include "export/Exporters.h"

namespace Exporters {

class TAtomicTarget;
class TTicker;

inline constexpr int kExcelMaxDataRows = 1048575; // one sheet holds 1048576 rows, the header included

// Rows [from, to) as one workbook at the target's temporary path.
void WriteExcel(const TListingSnapshot &rows, size_t from, size_t to, const TExportOptions &options,
                const TAtomicTarget &target, TTicker &tick);

} // namespace Exporters
