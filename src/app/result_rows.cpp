/*
 * Turns file records into the cells, sort keys and status texts of a five-column result list. A
 * record becomes a row through ShownPath, ShownType and ShownSize; the comparers then read that
 * row through the views KeyOf gives. A header click is resolved by ClickSortsAscending, which
 * ComparerFor uses to pick a table. SortOrder builds on the same click rule and the same shown
 * path and type, so a change to these moves both orders together.
 */
#include "app/result_rows.h"

#include "app/date_text.h"
#include "app/file_size.h"
#include "app/language.h"

namespace vt::app {

namespace {

// The folder that holds a folder record: its own path without one trailing delimiter, up to and
// including the last delimiter (or, for a volume named by its device, the ':'); empty when the
// path has neither.
base::StringView ParentOfFolder(const engine::TFileInfo& record) {
  base::StringView path = record.Path.Empty() ? record.Name.View() : record.Path.View();
  // Left in place, the trailing delimiter would be the one found below and the folder would come
  // out as its own parent. With a backslash as delimiter, "C:\Users\Docs\" is cut after index 8 to
  // "C:\Users\".
  if (!path.empty() && path.back() == base::PathDelim) path.remove_suffix(1);
  size_t cut = path.find_last_of(base::PathDelim);
  if (cut == base::StringView::npos) cut = path.find_last_of(u':');
  return cut == base::StringView::npos ? base::StringView() : path.substr(0, cut + 1);
}

template <class T>
int Order(T a, T b) {
  // Compared rather than subtracted, since a difference of 64-bit values can overflow or lose its
  // high bits in an int.
  return a > b ? 1 : a < b ? -1 : 0;
}

int ByName(const TRowKey& a, const TRowKey& b) {
  return base::CompareText(a.Caption, b.Caption);
}
int ByPath(const TRowKey& a, const TRowKey& b) {
  return base::CompareText(a.Path, b.Path);
}
// Goes by the record's raw Size, not the shown text: -1 sorts below 0 though both show the same
// size.
int BySize(const TRowKey& a, const TRowKey& b) {
  return a.Data && b.Data ? Order(a.Data->Size, b.Data->Size) : 0;
}
int ByDate(const TRowKey& a, const TRowKey& b) {
  return a.Data && b.Data ? Order(a.Data->Changed, b.Data->Changed) : 0;
}
int ByType(const TRowKey& a, const TRowKey& b) {
  return base::CompareText(a.Type, b.Type);
}

// Exchanging the arguments reverses the order and leaves equal rows at 0.
template <TRowCompare compare>
int Swapped(const TRowKey& a, const TRowKey& b) {
  return compare(b, a);
}

// Indexed by column number, so both tables must keep the order of ResultColumns.
constexpr TRowCompare kAscending[] = {ByName, ByPath, BySize, ByDate, ByType};
constexpr TRowCompare kDescending[] = {Swapped<ByName>, Swapped<ByPath>, Swapped<BySize>,
                                       Swapped<ByDate>, Swapped<ByType>};

}  // namespace

std::vector<TResultColumn> ResultColumns() {
  return {{ReadLangString(u"FastFind", u"Name", u"Name"), 190},
          {ReadLangString(u"FastFind", u"Path", u"Path"), 335, true},
          {ReadLangString(u"FastFind", u"FileSize", u"File Size"), 80},
          {ReadLangString(u"FastFind", u"DateModified", u"Date Modified"), 120},
          {ReadLangString(u"FastFind", u"FileType", u"type"), 60}};
}

// The texts are copied but the record is kept by address, so it must outlive the row.
TResultRow MakeResultRow(const engine::TFileInfo& record, const TFormatSettings& fs) {
  TResultRow row;
  row.Caption = record.Name.Str();
  row.Data = &record;
  row.Date = FileTimeToDateText(record.Changed, fs);
  row.Path = ShownPath(record).Str();
  row.Type = ShownType(record);
  row.ImageIndex = record.Directory ? 1 : 0;
  row.Size = ShownSize(record, fs);
  return row;
}

base::String ShownSize(const engine::TFileInfo& record, const TFormatSettings& fs) {
  if (record.Directory) return u"-";
  // A size lookup can leave -1 for a file that is gone; it shows as zero.
  return FormatFileSize(record.Size < 0 ? 0 : record.Size, fs);
}

base::String TShownPath::Str() const {
  base::String s(text);
  if (delimiter) s += base::PathDelim;
  return s;
}

TShownPath ShownPath(const engine::TFileInfo& record) {
  // The parent already ends in its delimiter or ':', or is empty, so none is added.
  if (record.Directory) return {ParentOfFolder(record)};
  base::StringView path = record.Path.View();
  return {path, !path.empty() && path.back() != base::PathDelim};
}

base::StringView ShownType(const engine::TFileInfo& record) {
  if (record.Directory) return {};
  base::StringView name = record.Name.View();
  size_t dot = name.find_last_of(u'.');
  // Only the last dot counts: "a.tar.gz" gives ".gz", and ".profile" is all extension.
  return dot == base::StringView::npos ? base::StringView() : name.substr(dot);
}

TRowKey KeyOf(const TResultRow& row) {
  return {row.Caption, row.Path, row.Type, row.Data};
}

bool FirstSortDescending(int column) {
  return column == 0 || column == 1;
}

bool ClickSortsAscending(int column, int sort_state) {
  // Only state 1 goes on to state 2; every other state goes on to state 1, the first way.
  bool first_way = sort_state != 1;
  // Column 0 in state 0 gives true != true, descending; in state 1 false != true, ascending.
  return first_way != FirstSortDescending(column);
}

std::optional<TRowCompare> ComparerFor(int column, int sort_state, bool sortable) {
  if (!sortable || column < 0 || column > 4) return std::nullopt;
  return ClickSortsAscending(column, sort_state) ? kAscending[column] : kDescending[column];
}

std::optional<TFinishedText> FinishedText(base::StringView templ, int64_t count) {
  // Searching from the end finds the last "%d"; the test before the decrement keeps the unsigned
  // index from wrapping.
  for (size_t i = templ.size(); i-- > 0;) {
    if (templ[i] != u'%' || i + 1 >= templ.size() || base::AsciiLower(templ[i + 1]) != u'd')
      continue;
    // Takes in repeated letters: "%dd!" leaves "!" for After, not "d!".
    size_t end = i + 1;
    while (end < templ.size() && base::AsciiLower(templ[end]) == u'd') ++end;
    return TFinishedText{base::String(templ.substr(0, i)), base::IntToStr(count),
                         base::String(templ.substr(end)) + u" "};
  }
  return std::nullopt;
}

base::String SearchFinishedTemplate() {
  return ReadLangString(u"FastFind", u"SearchFinish",
                        u"The search has been finished. %d files/folders found.");
}

base::String NoResultText() {
  return ReadLangString(u"FastFind", u"NoResult", u"No any match files found.");
}

}  // namespace vt::app
