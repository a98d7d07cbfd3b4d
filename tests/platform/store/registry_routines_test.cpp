/*
 * Tests the helpers that choose access rights and read one registry value as text. Values of each
 * type are written through Key in the fixture's fresh store and read back with ReadRegString.
 */
#include "platform/store/registry_routines.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace vt::store {
namespace {

using RegistryRoutinesTest = StoreTest;

TEST(GetRegistryAccess, ReadOrAllAccessInThe64BitView) {
  // KEY_READ is 0x20019 and KEY_ALL_ACCESS 0xF003F; KEY_WOW64_64KEY adds 0x100 to each.
  EXPECT_EQ(GetRegistryAccess(true), 0x20119u);
  EXPECT_EQ(GetRegistryAccess(false), 0xF013Fu);
}

TEST_F(RegistryRoutinesTest, ReadsEachTypeAsText) {
  auto key = Key::Open(RootKey::LocalMachine, u"Software\\Test", KEY_ALL_ACCESS, true);
  key->Write(u"sz", Value::OfString(u"text"));
  key->Write(u"expand", Value::OfExpandString(u"%TEMP%\\x"));
  key->Write(u"multi", Value::OfMultiString({u"one", u"two"}));
  // Read as UTF-16, low byte first: two pairs give "hi" and the odd fifth byte is dropped.
  key->Write(u"binary", Value::OfBinary(std::string("h\0i\0!", 5)));
  key->Write(u"dword", Value::OfDWord(7));
  struct Case {
    const char16_t* name;
    const char16_t* text;
  } cases[] = {
      {u"sz", u"text"},   {u"expand", u"%TEMP%\\x"}, {u"multi", u"one\r\ntwo"},
      {u"binary", u"hi"}, {u"dword", u""},           {u"missing", u""},
  };
  for (const Case& c : cases) {
    // Starts out stale to show that the text is cleared even for a number or a missing value,
    // where the result is still true because the key exists.
    base::String text = u"stale";
    EXPECT_TRUE(ReadRegString(RootKey::LocalMachine, u"Software\\Test", c.name, true, text));
    EXPECT_EQ(text, c.text) << base::ToUtf8(c.name);
  }
}

TEST_F(RegistryRoutinesTest, AMissingKeyGivesFalseAndAnEmptyText) {
  base::String text = u"stale";
  EXPECT_FALSE(ReadRegString(RootKey::ClassesRoot, u"CLSID\\{X}", u"VTK", true, text));
  EXPECT_EQ(text, u"");
}

}  // namespace
}  // namespace vt::store
