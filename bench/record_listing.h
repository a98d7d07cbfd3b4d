// One line per record, as index_volume --list and search_volume print them: the full path
// (Path, plus Name for a file), the size, 'd' or '-', the system mark and the record number,
// tab-separated.
#pragma once

#include <string>

#include "base/text.h"
#include "engine/file_info.h"

inline void AppendRecord(const vt::engine::TFileInfo& r, std::string& out) {
  out += vt::base::ToUtf8(r.Path.View());
  if (!r.Directory) out += vt::base::ToUtf8(r.Name.View());
  out += '\t';
  out += std::to_string(r.Size);
  out += r.Directory ? "\td\t" : "\t-\t";
  out += std::to_string(r.SystemMark);
  out += '\t';
  out += std::to_string(r.Record);
  out += '\n';
}
