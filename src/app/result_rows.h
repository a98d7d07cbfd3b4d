// The result list's data: its columns, one row per matched record, the order of rows for each
// column and header click, and the texts shown when a search has ended.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/format_settings.h"
#include "engine/file_info.h"

namespace vt::app {

struct TResultColumn {
  base::String Caption;
  int Width = 0;
  bool AutoSize = false;  // takes up the width the list gains or loses
};

// Name, Path, File Size, Date Modified and type, captioned from the language file.
std::vector<TResultColumn> ResultColumns();

// One row: the caption (column 0), the four cells of columns 1 to 4, the image (0 file,
// 1 folder) and the record it shows, which the volume's index owns.
struct TResultRow {
  base::String Caption;
  base::String Path;
  base::String Size;
  base::String Date;
  base::String Type;
  int ImageIndex = 0;
  const engine::TFileInfo* Data = nullptr;
};

TResultRow MakeResultRow(const engine::TFileInfo& record, const TFormatSettings& fs);
// The File Size column's text: "-" for a folder.
base::String ShownSize(const engine::TFileInfo& record, const TFormatSettings& fs);

// The Path column's text as a view into the record: `text`, then a delimiter when `delimiter`
// is set (a file's folder path that lacks one). A folder shows the folder that holds it.
struct TShownPath {
  base::StringView text;
  bool delimiter = false;
  base::String Str() const;
};
TShownPath ShownPath(const engine::TFileInfo& record);
// The type column's text as a view into the record: a file's extension with its dot, else empty.
base::StringView ShownType(const engine::TFileInfo& record);

// The parts of a row the comparers read: views into a row of any list that shows one.
struct TRowKey {
  base::StringView Caption;
  base::StringView Path;
  base::StringView Type;
  const engine::TFileInfo* Data = nullptr;
};
TRowKey KeyOf(const TResultRow& row);
TRowKey KeyOf(const TResultRow&& row) = delete;  // the views would outlive the row

// Negative, 0 or positive. Texts compare ordinally with ASCII letters folded; sizes and dates
// by the record's values, and a row without a record is equal to any other.
using TRowCompare = int (*)(const TRowKey& a, const TRowKey& b);

// Name and Path list Z to A on their first click, the others smallest, oldest or A first.
bool FirstSortDescending(int column);
// Whether a click on header `column` while its sort state is still `sort_state` sorts
// ascending: the first click (and every odd one) sorts the column's first way, the next the other.
bool ClickSortsAscending(int column, int sort_state);

// The comparer a click on header `column` picks while the header's sort state is still
// `sort_state` (1: Name and Path ascending, the others descending; any other state the other
// way round). None for a header that is not sortable or a column outside 0 to 4.
std::optional<TRowCompare> ComparerFor(int column, int sort_state, bool sortable);

// The status line after a search: the language's template split around its count. The count
// stands where the template's last "%d" (either case, with any further "d"s) stood; nothing else
// of the template is read as a format. None for a template without "%d".
struct TFinishedText {
  base::String Before;
  base::String Count;
  base::String After;  // with the blank that ends the line
};
std::optional<TFinishedText> FinishedText(base::StringView templ, int64_t count);

// "The search has been finished. %d files/folders found." in the current language.
base::String SearchFinishedTemplate();
// The text an empty result list shows once a search has ended.
base::String NoResultText();

}  // namespace vt::app
