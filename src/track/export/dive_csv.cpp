#include <string>

#include "miscli/atomic_file.h"
#include "track/export/cells.h"
#include "track/export/dive_export.h"

namespace track {

std::string dive_csv_text(std::span<const DiveRow> rows) {
    // No cell holds a comma, a quote or a line end (numbers, ISO times and
    // the kind names): nothing is quoted.
    std::string text;
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        if (c > 0) text += ',';
        text += kColumns[c];
    }
    // A run with a route adds its columns after the others.
    const bool targets = has_targets(rows);
    if (targets)
        for (const std::string_view name : kTargetColumns) (text += ',') += name;
    text += '\n';
    for (const DiveRow& r : rows) {
        const auto cells = row_cells(r);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) text += ',';
            text += cell_text(cells[c]);
        }
        if (targets)
            for (const CellValue& cell : target_cells(r)) (text += ',') += cell_text(cell);
        text += '\n';
    }
    return text;
}

void write_dive_csv(const std::string& path, std::span<const DiveRow> rows) {
    const std::string text = dive_csv_text(rows);
    miscli::AtomicFile file(path);
    file.write(text.data(), text.size());
    file.commit();
}

}  // namespace track
