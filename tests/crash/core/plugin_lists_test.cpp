/*
 * Checks the text that the module, process and device lists are turned into, by comparing whole
 * strings built from fixed records, so column widths, order and line ends all count. Rows are
 * parted by CRLF, with none after the last.
 */
#include "crash/core/plugin_lists.h"

#include <gtest/gtest.h>

namespace vt::crash {
namespace {

TEST(ModulesPluginText, ListsModulesInColumns) {
  const std::vector<sys::ModuleRecord> modules = {
      {0x10000000, "velltarvik", "/opt/vt/", ""},
      {0x7f0000001000, "libc.so.6", "/usr/lib/x86_64-linux-gnu/", "2.36"}};
  // Columns are as wide as their longest entry, so the missing version leaves four blanks plus the
  // separators.
  EXPECT_EQ(ModulesPluginText(modules),
            "0000000010000000 velltarvik      /opt/vt/\r\n"
            "00007f0000001000 libc.so.6  2.36 /usr/lib/x86_64-linux-gnu/");
  EXPECT_EQ(ModulesPluginText({}), "");
}

TEST(ProcessesPluginText, LeavesOutTheSessionColumnWhenEverySessionIsZero) {
  std::vector<sys::ProcessRecord> processes = {{1, 0, "init", "/sbin/", "normal"},
                                               {0x1a2b, 0, "velltarvik", "/opt/vt/", "high"}};
  EXPECT_EQ(ProcessesPluginText(processes),
            "0001 init       normal /sbin/\r\n"
            "1a2b velltarvik high   /opt/vt/");
  // One session other than zero brings the column back for both rows; the zero is shown as blanks.
  processes[1].session = 812;
  EXPECT_EQ(ProcessesPluginText(processes),
            "0001 init           normal /sbin/\r\n"
            "1a2b velltarvik 812 high   /opt/vt/");
}

TEST(HardwarePluginText, SortsClassesAndKeepsEqualDevices) {
  const std::vector<sys::DeviceRecord> devices = {
      {"Network controller", "Wired adapter", "e1000e", "3.2.6-k"},
      {"Display controller", "VGA", "", ""},
      {"network controller", "Another adapter", "", ""},
      {"Display controller", "VGA", "bochs", ""}};
  // Classes are grouped without regard to case, under the spelling met first.
  EXPECT_EQ(HardwarePluginText(devices),
            "+ Display controller\r\n"
            "  - VGA\r\n"
            "  - VGA (driver bochs)\r\n"
            "+ Network controller\r\n"
            "  - Another adapter\r\n"
            "  - Wired adapter (driver e1000e 3.2.6-k)");
}

}  // namespace
}  // namespace vt::crash
