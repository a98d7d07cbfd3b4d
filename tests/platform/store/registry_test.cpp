/*
 * Tests the registry store, which keeps each root key in an ini file inside a folder. Most tests
 * open a key with creation allowed, write values and read them back through the same Key. Others
 * prepare the folder by hand, with edited text, a plain file or a link in the way, and check what
 * opening and reading make of it. The fixture gives each of these a fresh folder, while the last
 * test works out the default folder from the account and the environment.
 */
#include "platform/store/registry.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/store/error.h"
#include "store_fixture.h"

namespace vt::store {
namespace {

using RegistryTest = StoreTest;

TEST_F(RegistryTest, AMissingKeyOpensOnlyWhenCreated) {
  EXPECT_FALSE(Key::Open(RootKey::ClassesRoot, u"CLSID\\{A}", KEY_READ));
  EXPECT_TRUE(Key::Open(RootKey::ClassesRoot, u"CLSID\\{A}", KEY_ALL_ACCESS, true));
  EXPECT_TRUE(Key::Open(RootKey::ClassesRoot, u"CLSID\\{A}", KEY_READ));
  // Key names match without regard to case, and the next line shows that leading, doubled and
  // trailing backslashes are ignored.
  EXPECT_TRUE(Key::Open(RootKey::ClassesRoot, u"clsid\\{a}", KEY_READ));
  EXPECT_TRUE(Key::Open(RootKey::ClassesRoot, u"\\CLSID\\\\{A}\\", KEY_READ));
  // Creating CLSID\{A} made its parent too, and the empty path names the root itself. A mere
  // prefix such as CLSI finds nothing, and each root has keys of its own.
  EXPECT_TRUE(Key::Open(RootKey::ClassesRoot, u"CLSID", KEY_READ));
  EXPECT_TRUE(Key::Open(RootKey::ClassesRoot, u"", KEY_READ));
  EXPECT_FALSE(Key::Open(RootKey::ClassesRoot, u"CLSI", KEY_READ));
  EXPECT_FALSE(Key::Open(RootKey::CurrentUser, u"CLSID\\{A}", KEY_READ));
}

TEST_F(RegistryTest, ValuesReadBackAsWritten) {
  // The key's name contains brackets, a semicolon and an equals sign, which have a meaning in an
  // ini file.
  auto key = Key::Open(RootKey::CurrentUser, u"Software\\Orvane [x]; a=b", KEY_ALL_ACCESS, true);
  ASSERT_TRUE(key);
  // Names and texts use the characters that the file format itself needs: separators, line breaks,
  // percent signs and outer spaces. The empty name and "@" must remain two different values, and
  // the empty line inside the multi string must survive.
  struct Case {
    std::u16string name;
    Value value;
  } cases[] = {
      {u"VTK", Value::OfString(u"{F2E13DF2-260E-4E58-A072-E7D11ABA1B9E}")},
      {u"", Value::OfString(u"default")},
      {u"@", Value::OfString(u"at")},
      {u" padded = name; [x] ", Value::OfString(u"  padded\r\nvalue=%20 ,\\ ")},
      {u"unicode \u65E5", Value::OfString(u"\u00E9\U0001F600")},
      {u"empty", Value::OfString(u"")},
      {u"expand", Value::OfExpandString(u"%programfiles%\\x")},
      {u"multi", Value::OfMultiString({u"a,b", u"", u"%41 =;", u"\u00E9"})},
      {u"binary", Value::OfBinary(std::string("\0\xFF\x10 ", 4))},
      {u"dword", Value::OfDWord(0xDEADBEEF)},
  };
  // All values are written before the first is read, so one that overwrote another would show.
  for (const Case& c : cases) key->Write(c.name, c.value);
  for (const Case& c : cases) {
    auto read = key->Read(c.name);
    ASSERT_TRUE(read) << base::ToUtf8(c.name);
    // Every field is compared, not just the one the type uses, so the unused ones must come back
    // as they were too.
    EXPECT_EQ(read->type, c.value.type);
    EXPECT_EQ(read->text, c.value.text);
    EXPECT_EQ(read->lines, c.value.lines);
    EXPECT_EQ(read->bytes, c.value.bytes);
    EXPECT_EQ(read->dword, c.value.dword);
  }
  EXPECT_EQ(key->Read(u"vtk")->text, u"{F2E13DF2-260E-4E58-A072-E7D11ABA1B9E}");
  EXPECT_FALSE(key->Read(u"VTK2"));
}

TEST_F(RegistryTest, AWriteReplacesTheValue) {
  auto key = Key::Open(RootKey::ClassesRoot, u"K", KEY_ALL_ACCESS, true);
  key->Write(u"V", Value::OfString(u"one"));
  // Value names ignore case, so this replaces V instead of adding a second value.
  key->Write(u"v", Value::OfString(u"two"));
  EXPECT_EQ(key->Read(u"V")->text, u"two");
}

TEST_F(RegistryTest, AKeyOpenedForReadingCannotWrite) {
  // Creates the key in the store; the returned object is dropped at once and the key remains.
  Key::Open(RootKey::ClassesRoot, u"K", KEY_ALL_ACCESS, true);
  auto key = Key::Open(RootKey::ClassesRoot, u"K", KEY_READ);
  EXPECT_THROW(key->Write(u"V", Value::OfString(u"x")), Error);
  EXPECT_FALSE(key->Read(u"V"));
}

TEST_F(RegistryTest, HandEditedValuesThatAreNoValuesReadAsMissing) {
  std::filesystem::create_directory(dir_.Path("registry"));
  dir_.Write("registry/HKEY_CLASSES_ROOT.ini",
             "[K]\n"
             "good=sz:ok\n"
             "notype=plain\n"
             "unknown=qword:00\n"
             "badhex=hex:0G\n"
             "oddhex=hex:012\n"
             "shortdword=dword:0001\n"
             "badescape=sz:100%-%4\n");
  auto key = Key::Open(RootKey::ClassesRoot, u"K", KEY_READ);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Read(u"good")->text, u"ok");
  // In turn: no type before a colon, a type that is not known, a G among hex digits, an odd number
  // of hex digits, and too few digits for a dword.
  for (auto name : {u"notype", u"unknown", u"badhex", u"oddhex", u"shortdword"})
    EXPECT_FALSE(key->Read(name)) << base::ToUtf8(name);
  // An escape is a percent sign with two hex digits. "%-%" and the final "%4" are not, so they
  // stay as plain text.
  EXPECT_EQ(key->Read(u"badescape")->text, u"100%-%4");
}

TEST_F(RegistryTest, AnUnwritableStoreThrows) {
  // With a plain file at this path the store's folder cannot be created.
  dir_.Write("registry", "a file where the folder should be");
  EXPECT_THROW(Key::Open(RootKey::ClassesRoot, u"K", KEY_ALL_ACCESS, true), Error);
}

TEST_F(RegistryTest, ThreadedWritesAreAllKept) {
  auto key = Key::Open(RootKey::ClassesRoot, u"K", KEY_ALL_ACCESS, true);
  std::vector<std::thread> threads;
  // Four threads share one Key and write 40 different names: 0 to 9, 100 to 109, and so on up to
  // 309. A write that saved outdated contents over another's would lose some of them.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&key, t] {
      for (int i = 0; i < 10; ++i)
        key->Write(base::IntToStr(t * 100 + i), Value::OfString(base::IntToStr(i)));
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(key->Read(base::IntToStr(t * 100 + i)));
}

// A planted link in the store's folder is never written through.
TEST_F(RegistryTest, NeverWritesThroughALinkInItsPlace) {
  std::filesystem::create_directory(dir_.Path("registry"));
  dir_.Write("victim", "keep\n");
  std::filesystem::create_symlink(dir_.Path("victim"), dir_.Path("registry/HKEY_CLASSES_ROOT.ini"));
  // Creating the key already has to write the file, so the link is met here.
  EXPECT_THROW(Key::Open(RootKey::ClassesRoot, u"K", KEY_ALL_ACCESS, true), Error);
  EXPECT_EQ(dir_.Read("victim"), "keep\n");
}

// Root's store is in root's home whatever the environment of the user who started it says,
// and a process without a home has no store rather than a shared one.
TEST(RegistryRoot, ComesFromTheAccountNotTheEnvironment) {
  test::TempDir dir;
  const char* old_home = std::getenv("HOME");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved_home = old_home ? old_home : "";
  ::setenv("XDG_CONFIG_HOME", dir.Path("config").c_str(), 1);
  ::setenv("HOME", dir.Path("home").c_str(), 1);
  SetRoot(u"");
  base::String root = Root();
  ::unsetenv("XDG_CONFIG_HOME");
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
  SetRoot(u"");
  // For root the path comes from the password entry of user 0, although both variables pointed
  // elsewhere. For others XDG_CONFIG_HOME goes before HOME, which was also set.
  if (::geteuid() == 0)
    EXPECT_EQ(root, base::FromUtf8(std::string(::getpwuid(0)->pw_dir) + "/.config/velltarvik/registry"));
  else
    EXPECT_EQ(root, base::FromUtf8(dir.Path("config") + "/velltarvik/registry"));
  EXPECT_EQ(root.find(u"/tmp/velltarvik"), base::String::npos);
}

}  // namespace
}  // namespace vt::store
