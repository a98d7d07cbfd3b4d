// Turning a report's attachment list into the files a channel sends: missing files left out,
// each group of entries with the same zip name packed into one archive in the reporter's temp
// folder.
#pragma once

#include <string>
#include <vector>

#include "crash/delivery/send_progress.h"

namespace vt::crash {

class TIQEAttachments;

struct PreparedAttachments {
  std::vector<std::u16string> files, send_as, fields;
};

// `temp_folder` ends with "/"; an empty one leaves every zip group out.
PreparedAttachments PrepareReportAttachments(const TIQEAttachments* list,
                                             const std::u16string& temp_folder);

// Which channels may send, for the progress window's first areas.
struct ChannelSwitches {
  bool smtp_server = false, smtp_client = false, http = false;
};
// The areas shown while the attachments are prepared, each of weight 100; the channel that
// sends replaces them.
void AppendPlaceholderAreas(IProgressAlert& progress, const SendProgressTexts& texts,
                            const ChannelSwitches& on, bool has_attachments);

}  // namespace vt::crash
