/*
 * Tests the collectors that list processes, devices and loaded modules for a report. RecordTree
 * builds a small imitation of /proc and /sys in a temporary folder, and the collectors get that
 * folder as their root. The tests of ParseModuleMaps and PriorityText need no files, as they pass
 * text and numbers directly.
 */
#include "platform/sys/report_records.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vt::sys {
namespace {

namespace fs = std::filesystem;

class RecordTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side apart; a folder left by an earlier
    // process with the same id is removed next.
    root = fs::temp_directory_path() / ("vt_records_" + std::to_string(getpid()));
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  void Put(const std::string& path, const std::string& text) {
    // The path must be relative: joined to an absolute one, root would be discarded.
    const fs::path file = root / path;
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it.
    std::ofstream(file) << text;
  }
  void Link(const std::string& path, const std::string& target) {
    fs::create_directories((root / path).parent_path());
    // The target need not exist; these links are mostly dangling and only their text matters.
    fs::create_symlink(target, root / path);
  }
  fs::path root;
};

std::string Stat(const std::string& comm, int session, int nice, int policy) {
  // The first six fields of a stat record end with the session. The loop adds fields 7 to 41, all
  // zero but nice at 19 and the policy at 41.
  std::string s = "7 (" + comm + ") S 1 7 " + std::to_string(session);
  for (int field = 7; field <= 41; ++field)
    s += " " + std::to_string(field == 19 ? nice : field == 41 ? policy : 0);
  return s;
}

TEST_F(RecordTree, ReadsProcessesFromProc) {
  // The name contains a space and parentheses, so fields can only be counted from the last closing
  // one. The file name expected below comes from the exe link instead.
  Put("proc/7/stat", Stat("worker (x)", 7, -5, SCHED_OTHER));
  Link("proc/7/exe", "/usr/bin/worker");
  Put("proc/12/stat", Stat("kthreadd", 0, 0, SCHED_FIFO));
  Put("proc/self/stat", "not a process");
  const auto processes = CollectProcesses(root.string());
  ASSERT_EQ(processes.size(), 2u);
  // Processes are expected in order of number; sorted as text, 12 would come before 7.
  EXPECT_EQ(processes[0].pid, 7u);
  EXPECT_EQ(processes[0].file_name, "worker");
  EXPECT_EQ(processes[0].folder, "/usr/bin/");
  EXPECT_EQ(processes[0].session, 7u);
  EXPECT_EQ(processes[0].priority, "above normal");
  EXPECT_EQ(processes[1].file_name, "kthreadd");  // no executable to read: its name
  EXPECT_EQ(processes[1].priority, "realtime");
}

TEST_F(RecordTree, ReadsDevicesWithTheirDriverFromSys) {
  Put("sys/bus/pci/devices/0000:00:02.0/class", "0x030000\n");
  Put("sys/bus/pci/devices/0000:00:02.0/vendor", "0x1234\n");
  Put("sys/bus/pci/devices/0000:00:02.0/device", "0x1111\n");
  // The driver's name is the last part of the link, and its version is then looked up under
  // sys/module.
  Link("sys/bus/pci/devices/0000:00:02.0/driver", "../../../bus/pci/drivers/bochs-drm");
  Put("sys/module/bochs-drm/version", "1.0\n");
  Put("sys/bus/usb/devices/1-1/product", "USB Tablet\n");
  Put("sys/bus/usb/devices/1-1/manufacturer", "QEMU\n");
  // Class 00 on a USB device means that its interfaces state the class, so the 03 in the folder
  // below decides.
  Put("sys/bus/usb/devices/1-1/bDeviceClass", "00\n");
  Put("sys/bus/usb/devices/1-1/1-1:1.0/bInterfaceClass", "03\n");
  Link("sys/bus/usb/devices/1-1/1-1:1.0/driver", "../../../bus/usb/drivers/usbhid");
  Put("sys/bus/usb/devices/1-1:1.0/bInterfaceClass", "03\n");  // an interface: no product
  const auto devices = CollectDevices(root.string());
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].class_name, "Display controller");
  // The ids lose their 0x, and the class name comes from the leading 03 of 0x030000.
  EXPECT_EQ(devices[0].name, "PCI device 1234:1111 at 0000:00:02.0");
  EXPECT_EQ(devices[0].driver, "bochs-drm");
  EXPECT_EQ(devices[0].driver_version, "1.0");
  EXPECT_EQ(devices[1].class_name, "Human interface device");
  EXPECT_EQ(devices[1].name, "QEMU USB Tablet");
  EXPECT_EQ(devices[1].driver, "usbhid");
}

TEST(ParseModuleMaps, ListsEachFileOnceAtItsLowestAddress) {
  // The libc lines are out of order, yet the lower start 0x7f0000001000 must win. That start is on
  // a line without execute rights, so such lines still count towards the base of a file that has
  // code elsewhere. [heap] is not a file.
  const auto modules = ParseModuleMaps(
      "7f0000002000-7f0000003000 r-xp 00001000 08:01 9 /usr/lib/libc.so.6\n"
      "10000000-10001000 r--p 00000000 08:01 5 /opt/vt/velltarvik\n"
      "10001000-10002000 r-xp 00001000 08:01 5 /opt/vt/velltarvik\n"
      "7f0000001000-7f0000002000 r--p 00000000 08:01 9 /usr/lib/libc.so.6\n"
      "7f0000004000-7f0000005000 rw-p 00000000 00:00 0 [heap]\n");
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].base, 0x10000000u);
  EXPECT_EQ(modules[0].file_name, "velltarvik");
  EXPECT_EQ(modules[1].base, 0x7f0000001000u);
  EXPECT_EQ(modules[1].folder, "/usr/lib/");
}

TEST(ParseModuleMaps, FilesWithoutCodeAreNoModules) {
  // Only the first file has an executable mapping; the font, the caches and the shared segment are
  // mapped as data.
  const auto modules = ParseModuleMaps(
      "10000000-10001000 r-xp 00000000 08:01 5 /opt/vt/velltarvik\n"
      "7f0000001000-7f0000002000 r--s 00000000 08:01 11 /usr/share/fonts/dejavu/DejaVuSans.ttf\n"
      "7f0000002000-7f0000003000 r--p 00000000 08:01 12 /var/cache/fontconfig/abc-le64.cache-7\n"
      "7f0000003000-7f0000004000 r--p 00000000 08:01 13 /usr/lib/locale/C.utf8/LC_CTYPE\n"
      "7f0000004000-7f0000005000 rw-s 00000000 00:01 14 /SYSV00000000 (deleted)\n");
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_EQ(modules[0].file_name, "velltarvik");
}

TEST_F(RecordTree, OnlyElfImagesAmongTheMappedFilesAreModules) {
  // The literal is split because \x takes every hex digit that follows, and the E of ELF is one.
  Put("lib/code.so", std::string("\x7f"
                                 "ELF\x02\x01",
                                 6));
  Put("lib/script.bin", "#!/bin/sh\n");
  const std::string maps =
      "10000000-10001000 r-xp 00000000 08:01 5 /lib/code.so\n"
      "10002000-10003000 r-xp 00000000 08:01 6 /lib/script.bin\n"
      "10004000-10005000 r-xp 00000000 08:01 7 /lib/gone.so (deleted)\n";
  Put("proc/self/maps", maps);
  const auto modules = CollectModules(root.string());
  // script.bin is mapped as executable but does not begin like an ELF file. gone.so cannot be read
  // to find out, so it stays, with its "(deleted)" mark.
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].file_name, "code.so");
  EXPECT_EQ(modules[1].file_name, "gone.so (deleted)");
}

TEST(PriorityText, MapsNiceAndPolicy) {
  // With the ordinary policy the nice value decides. SCHED_IDLE and SCHED_RR override it, so nice
  // 0 gives "idle" or "realtime".
  const std::tuple<int, int, const char*> cases[] = {
      {0, SCHED_OTHER, "normal"},       {-5, SCHED_OTHER, "above normal"},
      {-15, SCHED_OTHER, "high"},       {5, SCHED_OTHER, "below normal"},
      {19, SCHED_OTHER, "idle"},        {0, SCHED_IDLE, "idle"},
      {0, SCHED_RR, "realtime"},
  };
  for (const auto& [nice, policy, text] : cases) EXPECT_EQ(PriorityText(nice, policy), text);
}

}  // namespace
}  // namespace vt::sys
