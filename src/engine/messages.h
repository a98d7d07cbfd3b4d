// The message by which the index-building and filter threads report to the main window.
#pragma once

#include <cstdint>

namespace vt::engine {

// WM_USER + 0x190.
inline constexpr uint32_t kWorkerMessage = 0x590;
// wParam: a scan has ended; lParam is the TDiskObject. Posted.
inline constexpr uint32_t kScanDone = 0x592;
// wParam: a filter pass has ended; lParam is the result list (a TFileItems the receiver then
// owns). Sent: the thread waits until the window has handled it.
inline constexpr uint32_t kFilterDone = 0x595;

}  // namespace vt::engine
