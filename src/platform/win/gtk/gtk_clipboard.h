// The desktop's clipboard through GTK.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win/backend.h"

namespace vt::win::gtk {

void SetClipboard(const std::vector<ClipboardItem>& items);
std::optional<std::string> ClipboardText();
std::optional<std::string> ClipboardData(const std::string& mime);

}  // namespace vt::win::gtk
