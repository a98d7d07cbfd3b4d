/*
 * Checks how a task is looked up in a store of text files, by folder and name and by the program
 * it starts. TaskText builds a file's contents, the tests place it as folder/name.task below a
 * temporary root handed to SetTaskRoot, and TaskExists or FindTaskAction then asks for it with a
 * backslash path. That root is shared state, so it must be set before a lookup. FirstExecAction
 * needs no store and is tested on text alone.
 */
#include "platform/shell/task_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/temp_dir.h"
#include "platform/shell/error.h"

namespace vt::shell {
namespace {

std::string TaskText(const std::string& path, const std::string& type = "Exec") {
  return "[Action1]\nType=" + type + "\nPath=" + path + "\n";
}

class TaskStore : public ::testing::Test {
 protected:
  void SetUp() override { SetTaskRoot(root_.Path().string()); }
  // Runs before root_ is destroyed, so the setting does not go on naming a deleted folder.
  void TearDown() override { SetTaskRoot(""); }
  void Put(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((root_.Path() / relative).parent_path());
    root_.Write(relative, text);
  }
  test::TempDir root_;
};

struct ExistsCase {
  const char* label;
  const char* file;  // relative to the store's root; null for none
  std::string text;
  const char16_t* name;
  const char16_t* folder;
  const char16_t* exe;
  bool expected;
};

TEST_F(TaskStore, FindsATaskByExactNameAndItsProgramWithoutRegardToCase) {
  // Folder \A\B and name T lead to A/B/T.task below the root. With no program asked for, even an
  // empty file counts as a task. The T.task of the \A\.. case lies where that folder would lead
  // once simplified, yet it must not be found.
  const ExistsCase cases[] = {
      {"same program", "Orvane/VTKSkipUAC.task", TaskText("/opt/vt/velltarvik"), u"VTKSkipUAC",
       u"\\Orvane", u"/opt/vt/velltarvik", true},
      {"program path in other case", "Orvane/VTKSkipUAC.task", TaskText("/OPT/VT/VellTarvik"),
       u"VTKSkipUAC", u"\\Orvane", u"/opt/vt/velltarvik", true},
      {"another program", "Orvane/VTKSkipUAC.task", TaskText("/usr/bin/other"), u"VTKSkipUAC",
       u"\\Orvane", u"/opt/vt/velltarvik", false},
      {"name in other case", "Orvane/vtkskipuac.task", TaskText("/opt/vt/velltarvik"),
       u"VTKSkipUAC", u"\\Orvane", u"/opt/vt/velltarvik", false},
      {"no program asked for", "Orvane/VTKSkipUAC.task", "", u"VTKSkipUAC", u"\\Orvane", u"", true},
      {"first action not executable", "Orvane/VTKSkipUAC.task",
       TaskText("/opt/vt/velltarvik", "Email"), u"VTKSkipUAC", u"\\Orvane", u"/opt/vt/velltarvik",
       false},
      {"no actions", "Orvane/VTKSkipUAC.task", "[Action2]\nType=Exec\nPath=/opt/vt/velltarvik\n",
       u"VTKSkipUAC", u"\\Orvane", u"/opt/vt/velltarvik", false},
      {"no such folder", nullptr, "", u"VTKSkipUAC", u"\\Orvane", u"/opt/vt/velltarvik", false},
      {"in the root folder", "VTKSkipUAC.task", TaskText("/opt/vt/velltarvik"), u"VTKSkipUAC",
       u"\\", u"/opt/vt/velltarvik", true},
      {"a nested folder", "A/B/T.task", TaskText("/x"), u"T", u"\\A\\B", u"/x", true},
      {"folder leaving the store", "T.task", TaskText("/x"), u"T", u"\\A\\..", u"/x", false},
      {"folder without its leading backslash", "Orvane/T.task", TaskText("/x"), u"T", u"Orvane",
       u"/x", false},
      {"not a task file", "Orvane/VTKSkipUAC", TaskText("/x"), u"VTKSkipUAC", u"\\Orvane", u"",
       false},
  };
  for (const ExistsCase& c : cases) {
    // A new root for each case keeps an earlier case's Orvane/VTKSkipUAC.task from answering a
    // later one, such as "no such folder".
    test::TempDir fresh;
    SetTaskRoot(fresh.Path().string());
    if (c.file) {
      std::filesystem::create_directories((fresh.Path() / c.file).parent_path());
      fresh.Write(c.file, c.text);
    }
    EXPECT_EQ(TaskExists(c.name, c.folder, c.exe), c.expected) << c.label;
  }
}

TEST_F(TaskStore, ATaskThatCannotBeReadThrows) {
  // A folder in the file's place cannot be read even by root, whom permission bits would not stop.
  std::filesystem::create_directories(root_.Path() / "Orvane/VTKSkipUAC.task");  // a folder
  EXPECT_THROW(TaskExists(u"VTKSkipUAC", u"\\Orvane", u"/opt/vt/velltarvik"), Error);
  // Only the task of the name is read.
  EXPECT_FALSE(TaskExists(u"Other", u"\\Orvane", u"/opt/vt/velltarvik"));
  // The action at the front is valid and would match; the 71,680 bytes of padding behind it make
  // the lookup throw.
  Put("Big/T.task", TaskText("/x") + std::string(70 * 1024, ';'));
  EXPECT_THROW(TaskExists(u"T", u"\\Big", u"/x"), Error);
}

TEST(TaskFiles, GiveTheirFirstActionWhenItIsAnExecutableOne) {
  struct Case {
    std::string text;
    std::optional<ExecAction> expected;
  };
  // Keys and types match in any case. Blanks separate arguments, quotes keep them together, and ""
  // counts as an empty argument, so the second text gives four. The last text has its length given
  // because it ends in a zero byte, which would otherwise be dropped.
  const Case cases[] = {
      {TaskText("/opt/vt/velltarvik"), ExecAction{"/opt/vt/velltarvik", {}}},
      {"[action1]\ntype=exec\npath=/a b/c\narguments=-x  \"two words\" \"\" y\n",
       ExecAction{"/a b/c", {"-x", "two words", "", "y"}}},
      {TaskText("relative/path"), std::nullopt},
      {TaskText(""), std::nullopt},
      {TaskText("/x", "ComHandler"), std::nullopt},
      {"", std::nullopt},
      {std::string("\xff\xfe[\0", 4), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstExecAction(c.text), c.expected) << c.text;
}

TEST_F(TaskStore, FindsTheActionOfATaskByItsPath) {
  Put("Orvane/VTKSkipUAC.task", TaskText("/opt/vt/velltarvik"));
  EXPECT_EQ(FindTaskAction(u"\\Orvane\\VTKSkipUAC"), (ExecAction{"/opt/vt/velltarvik", {}}));
  EXPECT_EQ(FindTaskAction(u"\\Orvane\\vtkskipuac"), std::nullopt);
  EXPECT_EQ(FindTaskAction(u"\\Orvane\\"), std::nullopt);
  EXPECT_EQ(FindTaskAction(u"\\..\\Orvane\\VTKSkipUAC"), std::nullopt);
  // TaskExists throws for a folder in the file's place; FindTaskAction gives nullopt instead.
  std::filesystem::create_directories(root_.Path() / "Bad/T.task");
  EXPECT_EQ(FindTaskAction(u"\\Bad\\T"), std::nullopt);  // unreadable: no action
}

}  // namespace
}  // namespace vt::shell
