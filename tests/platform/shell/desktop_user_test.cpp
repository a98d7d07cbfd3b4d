/*
 * Checks how a program running as root finds the desktop user it acts for. FindDesktopUser reads
 * the user id from PKEXEC_UID or SUDO_UID and the bus address from the environment, while
 * DesktopUserById is given the id directly. The tests set these variables through the fixture's
 * env_ before each lookup, and are skipped for anyone but root.
 */
#include "platform/shell/desktop_user.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "shell_env.h"

namespace vt::shell {
namespace {

using testing::ScopedEnv;

// The account "nobody" exists on every Debian system.
constexpr uid_t kNobody = 65534;

class DesktopUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (::getuid() != 0) GTEST_SKIP() << "the desktop user is looked up only by root";
  }
  ScopedEnv env_;
};

struct WhoCase {
  // Null stands for a variable that is not set, as opposed to "", which is set but empty.
  const char* pkexec_uid;
  const char* sudo_uid;
  std::optional<uid_t> expected;
};

TEST_F(DesktopUsers, RootStartsThingsOnlyForTheUserNamedByPkexecOrSudo) {
  // PKEXEC_UID wins over SUDO_UID, but one that is not a number gives way to it. Root's own id, a
  // sign, trailing letters and a number beyond 32 bits name no user.
  const WhoCase cases[] = {
      {"65534", nullptr, kNobody}, {nullptr, "65534", kNobody},  {"65534", "1", kNobody},
      {"junk", "65534", kNobody},  {nullptr, nullptr, {}},       {"0", nullptr, {}},
      {nullptr, "0", {}},          {"-1", nullptr, {}},          {"65534x", nullptr, {}},
      {"", nullptr, {}},           {"99999999999", nullptr, {}},
  };
  for (const WhoCase& c : cases) {
    env_.Set("PKEXEC_UID", c.pkexec_uid);
    env_.Set("SUDO_UID", c.sudo_uid);
    std::optional<DesktopUser> user = FindDesktopUser();
    SCOPED_TRACE(std::string(c.pkexec_uid ? c.pkexec_uid : "-") + "/" +
                 (c.sudo_uid ? c.sudo_uid : "-"));
    // Stops the test before a missing user or expectation could be dereferenced.
    ASSERT_EQ(user.has_value(), c.expected.has_value());
    if (user) {
      EXPECT_EQ(user->uid, *c.expected);
    }
  }
}

TEST_F(DesktopUsers, TakeTheSessionsBusWhereTheEnvironmentStillNamesIt) {
  env_.Set("PKEXEC_UID", nullptr);
  env_.Set("SUDO_UID", "65534");
  env_.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/vt-session/bus");
  EXPECT_EQ(FindDesktopUser()->bus_address, "unix:path=/tmp/vt-session/bus");
  env_.Set("DBUS_SESSION_BUS_ADDRESS", nullptr);
  // Without the variable the address is built from the user id: 65534 gives /run/user/65534/bus.
  EXPECT_EQ(FindDesktopUser()->bus_address, "unix:path=/run/user/65534/bus");
}

TEST_F(DesktopUsers, CarryTheAccountsIdsHomeRuntimeFolderAndBus) {
  std::optional<DesktopUser> user = DesktopUserById(kNobody);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->name, "nobody");
  EXPECT_EQ(user->gid, 65534u);
  // The group list must hold the primary group too.
  EXPECT_NE(std::find(user->groups.begin(), user->groups.end(), user->gid), user->groups.end());
  EXPECT_EQ(user->home, "/nonexistent");
  EXPECT_EQ(user->runtime_dir, "/run/user/65534");
  EXPECT_EQ(user->bus_address, "unix:path=/run/user/65534/bus");
  // The number fits a 32-bit uid_t but belongs to no account, so the result is empty.
  EXPECT_FALSE(DesktopUserById(4'000'000'000u));
}

}  // namespace
}  // namespace vt::shell
