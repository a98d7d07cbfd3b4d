// The order of result rows for a header click, worked out from the records themselves: the
// texts a column shows are compared as views into the record (the name, the folder's path with
// the delimiter the row adds, the extension) and sizes and dates as numbers, so sorting a
// million rows formats no text and makes no row. The order is the one the comparers of
// result_rows.h give the rows' texts.
#pragma once

#include <span>
#include <vector>

#include "engine/file_info.h"

namespace vt::app {

// The places of the rows after a click on header `column` while its sort state is still
// `sort_state` (as ComparerFor): order[k] is the index in `records` of the row that goes to
// place k. Empty when the header does not sort or the column is outside 0 to 4. A null record
// sorts as a row with empty texts and zero size and date. Rows that compare equal keep no
// particular order.
std::vector<int> SortOrder(std::span<const engine::TFileInfo* const> records, int column,
                           int sort_state, bool sortable);

}  // namespace vt::app
