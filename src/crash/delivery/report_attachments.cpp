/*
 * Turns the attachment list into three parallel lists: path, name to send as, and form field.
 * Single files pass straight through, while entries sharing a zip name become one archive at the
 * place of the group's first existing file. The placeholder areas cover the progress display
 * meanwhile.
 */
#include "crash/delivery/report_attachments.h"

#include <unistd.h>

#include "base/text.h"
#include "crash/core/module_paths.h"
#include "crash/core/qe_attachments.h"
#include "crash/core/qel_strings.h"
#include "crash/core/zip_writer.h"

namespace vt::crash {
namespace {

bool Exists(const std::u16string& path) {
  return access(base::ToUtf8(path).c_str(), F_OK) == 0;
}

// A null list gives no items. Paths are made absolute here, so the existence check and the zip
// writer see the same file.
std::vector<AttachmentItem> Items(const TIQEAttachments* list) {
  std::vector<AttachmentItem> items;
  if (!list) return items;
  AttachmentItem item;
  for (int i = 0; list->GetItem(i, item); ++i) {
    item.source_file = MakeAbsolutePath(item.source_file);
    items.push_back(item);
  }
  return items;
}

}  // namespace

PreparedAttachments PrepareReportAttachments(const TIQEAttachments* list,
                                             const std::u16string& temp_folder) {
  PreparedAttachments out;
  const std::vector<AttachmentItem> items = Items(list);
  std::vector<std::u16string> zips_done;
  for (size_t i = 0; i < items.size(); ++i) {
    const AttachmentItem& item = items[i];
    if (!Exists(item.source_file)) continue;
    if (item.zip_name.empty()) {
      out.files.push_back(item.source_file);
      out.send_as.push_back(item.send_as_name);
      out.fields.push_back(item.field_name);
      continue;
    }
    bool done = false;
    for (const auto& z : zips_done) done = done || EqualsNoCaseW(z, item.zip_name);
    if (done) continue;
    // Noted before packing, so a failed archive is not tried again for each further entry of its
    // group.
    zips_done.push_back(item.zip_name);
    std::vector<std::u16string> files, names;
    // Starting at i is enough: an earlier entry with this zip name would already have settled the
    // group, unless its file was missing.
    for (size_t j = i; j < items.size(); ++j) {
      if (!EqualsNoCaseW(items[j].zip_name, item.zip_name)) continue;
      files.push_back(items[j].source_file);
      names.push_back(items[j].send_as_name);
    }
    const std::u16string archive = temp_folder + item.zip_name;
    if (temp_folder.empty() ||
        !WriteZipArchive(archive, files, static_cast<int>(files.size()) - 1, names)) {
      continue;
    }
    out.files.push_back(archive);
    out.send_as.push_back(item.zip_name);
    out.fields.push_back(item.zip_name);
  }
  return out;
}

void AppendPlaceholderAreas(IProgressAlert& progress, const SendProgressTexts& texts,
                            const ChannelSwitches& on, bool has_attachments) {
  progress.AppendArea(texts.prepare, 100);
  // With no channel switched on, only the preparing area is shown. HTTP alone with attachments
  // gives four: prepare, connect, send attachment and finish.
  if (!on.smtp_server && !on.smtp_client && !on.http) return;
  if (on.smtp_server) progress.AppendArea(texts.mx_lookup, 100);
  progress.AppendArea(texts.connect, 100);
  if (on.smtp_server || on.smtp_client) progress.AppendArea(texts.send_mail, 100);
  if (has_attachments) progress.AppendArea(texts.send_attachment, 100);
  progress.AppendArea(texts.finish, 100);
}

}  // namespace vt::crash
