/*
 * Checks how IniFile reads and rewrites settings files, using real files in a temporary directory.
 * The tests set up a file's bytes, go through an IniFile bound to its path, then compare the bytes
 * and often the directory listing, so that lost comments, changed line ends or a leftover
 * temporary file show up. Reads look at the file as it is at that moment. A write that is refused
 * or fails throws Error and has to leave what was there untouched.
 */
#include "base/ini_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/error.h"
#include "base/temp_dir.h"

using namespace vt::base;
using vt::test::TempDir;

namespace {

// Joins the key names of a section, each followed by CR LF, so that their order and spelling can
// be compared with one literal.
std::string Keys(const IniFile& ini, StringView section) {
  StringList names;
  ini.ReadSection(section, names);
  return ToUtf8(names.Text());
}

}  // namespace

TEST(IniFile, WriteKeepsCommentsOrderAndOtherSections) {
  TempDir dir;
  dir.Write("config.ini",
            "; written by hand\r\n"
            "[Settings]\r\n"
            "Language = Deutsch\r\n"
            "\r\n"
            "[KeyWord]\r\n"
            "; keywords the user typed\r\n"
            "*.jpg=\r\n"
            "\r\n"
            "; ticked volumes follow\r\n"
            "[DirList]\r\n"
            "/media/usb/=\r\n");
  IniFile ini(dir.UPath("config.ini"));
  // The key keeps the file's spelling, "Language", but the line is written anew, so the spaces
  // around "=" go.
  ini.WriteString(u"settings", u"LANGUAGE", u"English");  // existing key, other case
  ini.WriteInteger(u"Settings", u"MsgID", 7);             // new key in existing section
  // The new key goes right below the last key, "*.jpg=". The blank line and the comment after it
  // stay in front of [DirList], which they describe.
  ini.WriteBool(u"KeyWord", u"report.doc", false);        // lands before the comment
  ini.WriteBool(u"News", u"GetNews", true);               // new section at the end
  EXPECT_EQ(dir.Read("config.ini"),
            "; written by hand\r\n"
            "[Settings]\r\n"
            "Language=English\r\n"
            "MsgID=7\r\n"
            "\r\n"
            "[KeyWord]\r\n"
            "; keywords the user typed\r\n"
            "*.jpg=\r\n"
            "report.doc=0\r\n"
            "\r\n"
            "; ticked volumes follow\r\n"
            "[DirList]\r\n"
            "/media/usb/=\r\n"
            "\r\n"
            "[News]\r\n"
            "GetNews=1\r\n");
}

TEST(IniFile, ReadsMatchCaseInsensitivelyAndTheFirstSectionWins) {
  TempDir dir;
  dir.Write("a.ini",
            "[Msg]\nMsgID=12\nShowAll=2\nHex=$1F\nBig=4294967296\nUrl= http://x/ \n"
            "Bare line\n[MSG]\nMsgID=99\nOnlyHere=1\n");
  IniFile ini(dir.UPath("a.ini"));
  // The second [MSG] would give 99; lookups stop at the first section whose name matches.
  EXPECT_EQ(ini.ReadInteger(u"msg", u"msgid", 0), 12);
  // A leading "$" marks hexadecimal: $1F is 31.
  EXPECT_EQ(ini.ReadInteger(u"Msg", u"Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger(u"Msg", u"Big", -1), -1);  // past 32 bits
  EXPECT_EQ(ini.ReadInteger(u"Msg", u"Url", 5), 5);
  EXPECT_EQ(ini.ReadString(u"Msg", u"Url", u""), u"http://x/");
  // 2 counts as true too, not just the 1 that WriteBool stores.
  EXPECT_TRUE(ini.ReadBool(u"Msg", u"ShowAll", false));
  EXPECT_FALSE(ini.ValueExists(u"Msg", u"OnlyHere"));  // in the shadowed section
  // A line without "=" still counts as a key.
  EXPECT_TRUE(ini.ValueExists(u"MSG", u"bare line"));
  EXPECT_TRUE(ini.SectionExists(u"mSg"));
  EXPECT_FALSE(ini.SectionExists(u"Other"));
  EXPECT_EQ(Keys(ini, u"msg"), "MsgID\r\nShowAll\r\nHex\r\nBig\r\nUrl\r\nBare line\r\n");
  // Writes go to the first section too.
  ini.WriteString(u"MSG", u"OnlyHere", u"x");
  // Reads skip the second section, so x can come back only if it was written to the first.
  EXPECT_EQ(ini.ReadString(u"msg", u"onlyhere", u""), u"x");
}

TEST(IniFile, EveryReadSeesTheFileAsItIsNow) {
  TempDir dir;
  // Made before the file exists and used again after it appears, so an object that kept its first
  // result would fail here.
  IniFile ini(dir.UPath("config.ini"));
  EXPECT_EQ(ini.ReadString(u"Settings", u"Language", u"English"), u"English");
  EXPECT_EQ(dir.Listing(), "");  // reading creates nothing
  dir.Write("config.ini", "[Settings]\nLanguage=Eesti\n");
  EXPECT_EQ(ini.ReadString(u"Settings", u"Language", u"English"), u"Eesti");
}

TEST(IniFile, CreatesUtf8WithCrLfAndKeepsLfFiles) {
  TempDir dir;
  IniFile created(dir.UPath("new.ini"));
  created.WriteString(u"Settings", u"Language", u"Ελληνικά");
  // The expected bytes start with "[", so a new file gets no byte-order mark.
  EXPECT_EQ(dir.Read("new.ini"),
            "[Settings]\r\nLanguage=\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD"
            "\xCE\xB9\xCE\xBA\xCE\xAC\r\n");
  dir.Write("lf.ini", "[A]\nx=1\n");
  IniFile(dir.UPath("lf.ini")).WriteString(u"A", u"y", u"2");
  EXPECT_EQ(dir.Read("lf.ini"), "[A]\nx=1\ny=2\n");
}

TEST(IniFile, EraseSectionRemovesEveryCopyWithItsComments) {
  TempDir dir;
  dir.Write("config.ini", "[DirList]\n; old\n/a/=\n[Settings]\nx=1\n[dirlist]\n/b/=\n");
  IniFile ini(dir.UPath("config.ini"));
  // Both copies go, though [Settings] stands between them and their names differ in case.
  ini.EraseSection(u"DIRLIST");
  EXPECT_EQ(dir.Read("config.ini"), "[Settings]\nx=1\n");
  EXPECT_FALSE(ini.SectionExists(u"DirList"));
  ini.EraseSection(u"Missing");  // nothing to do, no error
  // Erasing from a file that does not exist must not create it; the listing below would show
  // "absent.ini".
  IniFile(dir.UPath("absent.ini")).EraseSection(u"DirList");
  EXPECT_EQ(dir.Listing(), "config.ini ");
}

TEST(IniFile, Utf16FileKeepsItsEncodingWhenRewritten) {
  TempDir dir;
  // "[S]\r\nk=ä\r\n" in UTF-16 LE with its byte-order mark.
  std::string le("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE4\0\r\0\n\0", 22);
  // The length of 22 is given explicitly because the literal holds zero bytes: 2 for the mark and
  // 2 for each of 10 characters.
  dir.Write("le.ini", le);
  IniFile ini(dir.UPath("le.ini"));
  EXPECT_EQ(ini.ReadString(u"s", u"K", u""), u"\u00e4");
  ini.WriteString(u"S", u"n", u"1");
  // The new line is "n=1" with CR LF, 5 units or 10 bytes, without a second mark. The literal is
  // split because "\0" followed directly by "1" would be read as a single octal escape.
  EXPECT_EQ(dir.Read("le.ini"), le + std::string("n\0=\0"
                                                 "1\0\r\0\n\0",
                                                 10));
}

TEST(IniFile, RejectsNamesAndValuesThatWouldNotReadBack) {
  TempDir dir;
  IniFile ini(dir.UPath("config.ini"));
  // Each row would change meaning when read back: "]" ends the section name early, "=" ends the
  // key, a leading ";" makes a comment, a leading "[" a section, and a line break starts a new
  // line, even a whole new section.
  struct Case {
    String section, key, value;
  } cases[] = {
      {u"", u"k", u"v"},     {u"S", u"", u"v"},    {u"S]", u"k", u"v"},
      {u"S", u"a=b", u"v"},  {u"S", u";k", u"v"},  {u"S", u"[k", u"v"},
      {u"S\nX", u"k", u"v"}, {u"S", u"k\r", u"v"}, {u"S", u"k", u"v\n[Settings]"},
  };
  for (const auto& c : cases)
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), Error) << ToUtf8(c.key);
  // The rows are refused before anything reaches the disk, so not even an empty file appears.
  EXPECT_EQ(dir.Listing(), "");
}

TEST(IniFile, FailedWriteLeavesTheOriginalAndNoTemporaryFile) {
  TempDir dir;
  const std::string original = "[Settings]\r\nLanguage=Deutsch\r\n";
  dir.Write("config.ini", original);
  IniFile ini(dir.UPath("config.ini"));
  // Files may not grow past 64 bytes: the temporary copy cannot be written (root included).
  signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // The original takes 30 bytes and would fit; the new contents, with 100 nines, do not. Only the
  // soft limit is lowered, since an ordinary process could not raise the hard one again.
  small.rlim_cur = 64;
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
  // process.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(ini.WriteString(u"Settings", u"SetupVer", String(100, u'9')), Error);
  // The limit holds for the whole process, so it has to be lifted before later tests write files.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(dir.Read("config.ini"), original);
  EXPECT_EQ(dir.Listing(), "config.ini ");
}

TEST(IniFile, UnreadableFileIsNeverOverwritten) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("config.ini"));  // open() cannot read it
  IniFile ini(dir.UPath("config.ini"));
  EXPECT_EQ(ini.ReadString(u"S", u"k", u"def"), u"def");
  // Reading falls back to the default, but a write must not take the unreadable file for an empty
  // one and replace it.
  EXPECT_THROW(ini.WriteString(u"S", u"k", u"v"), Error);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("config.ini")));
  EXPECT_EQ(dir.Listing(), "config.ini ");
}

// The settings hold what the user searched for: whatever mode the file had, or none, a write
// leaves it readable by its owner only.
TEST(IniFile, AWriteLeavesTheFileTheOwnersAlone) {
  // 0 stands for no file beforehand, so that the write has to create it.
  for (mode_t before : {0640u, 0644u, 0600u, 0u}) {
    TempDir dir;
    if (before) {
      dir.Write("config.ini", "[S]\nk=1\n");
      chmod(dir.Path("config.ini").c_str(), before);
    }
    IniFile(dir.UPath("config.ini")).WriteString(u"S", u"k", u"2");
    EXPECT_EQ(IniFile(dir.UPath("config.ini")).ReadString(u"S", u"k", u""), u"2");
    struct stat st;
    ASSERT_EQ(stat(dir.Path("config.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << std::oct << before;
  }
}

// A link planted in the settings file's place would let whoever planted it choose the file
// that is written: it is refused and the file it names stays as it was.
TEST(IniFile, NeverWritesThroughASymbolicLink) {
  TempDir dir;
  dir.Write("victim", "keep\n");
  std::filesystem::create_symlink(dir.Path("victim"), dir.Path("config.ini"));
  EXPECT_THROW(IniFile(dir.UPath("config.ini")).WriteString(u"KeyWord", u"x", u""), Error);
  EXPECT_EQ(dir.Read("victim"), "keep\n");
  // The link must also survive as a link, not be replaced by a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("config.ini")));
  EXPECT_EQ(dir.Listing(), "config.ini victim ");
}
