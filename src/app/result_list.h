// The result list as the main window drives it: the five columns, one row per matched record
// added in one update per batch, the sort a header click picks, and the text an empty list
// shows once a search has ended.
#pragma once

#include <span>

#include "app/format_settings.h"
#include "engine/file_info.h"
#include "ui/direct/list_box_control.h"

namespace vt::app {

// Clears the header and adds the five columns, captioned from the current language.
void InitListHeader(direct::TVellDirectListBox& list);

// One row for `record`, appended at the end.
void AddResultItem(direct::TVellDirectListBox& list, engine::TFileInfo* record,
                   const TFormatSettings& fs);
// A row for every record, in one update of the list. A row holds its record alone until it is
// first read (painted, hinted, selected); then it gets the texts AddResultItem gives.
void AddResultList(direct::TVellDirectListBox& list, std::span<engine::TFileInfo* const> records,
                   const TFormatSettings& fs);

// The rows of AddResultList without an update of their own: the caller shows them, at the end
// of its own update.
void AppendResultRows(direct::TVellDirectListBox& list, std::span<engine::TFileInfo* const> records,
                      const TFormatSettings& fs);

// Gives the rows made so far the sizes their records hold now: sizes asked of the file system
// after the rows were listed. Rows not made yet read them when they are made. No redraw.
void RefreshResultSizes(direct::TVellDirectListBox& list, const TFormatSettings& fs);

// The record a row shows.
const engine::TFileInfo* RecordOf(const direct::TVellLboxItem& row);

// Sorts for a click on header `column` whose sort state is still the one before the click.
void SortForHeaderClick(direct::TVellDirectListBox& list, const direct::TVellLbHeadItem& column,
                        int index);

}  // namespace vt::app
