/*
 * Checks the helpers that prepare a mail: address lists and their header forms, byte escaping,
 * MIME types, zipping of attachments and the opening of files with its progress areas. Most tests
 * walk a table of inputs and wanted results. The attachment tests work on real files in temporary
 * folders named after the process id and remove them at the end. The zip test reads its archive
 * back with Python, so it needs /usr/bin/python3.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/text.h"
#include "crash/core/qe_attachments.h"
#include "crash/delivery/mail_address.h"
#include "crash/delivery/mail_mime.h"
#include "crash/delivery/report_attachments.h"

namespace vt::crash {
namespace {

namespace fs = std::filesystem;

TEST(MailAddress, ListsAreNormalisedAndCounted) {
  struct Case {
    std::u16string list, normalised;
    int count;
  } cases[] = {{u";a@x.org , ,b@y.org;", u"a@x.org,b@y.org", 2},
               {u"", u"", 0},
               {u" ; , ", u"", 0},
               {u"Ann Lee <a@x.org>;b@y.org ,  c@z.org", u"Ann Lee <a@x.org>,b@y.org,c@z.org", 3}};
  for (auto c : cases) {
    // CountMailAddresses rewrites the string it is given, so it gets a separate variable that is
    // then compared with the normalised form.
    std::u16string list = c.list;
    EXPECT_EQ(CountMailAddresses(list), c.count);
    EXPECT_EQ(list, c.normalised);
  }
  EXPECT_EQ(MailAddressAt(u"a,b,c", 1), u"b");
  // Indexes start at zero, so 3 lies one past the end of a list of three and gives an empty
  // string.
  EXPECT_EQ(MailAddressAt(u"a,b,c", 3), u"");
}

// Without the name only the bracketed address is left. With it, a name that fits Latin-1 goes out
// as single bytes ("ë" is 0xEB), while "ř" does not fit and turns the whole name into a Base64
// encoded word in UTF-8. An empty name still leaves the blank before the bracket.
TEST(MailAddress, EnvelopeAndHeaderForms) {
  struct Case {
    std::u16string address;
    bool with_name;
    std::string want;
  } cases[] = {{u"a@x.org", false, "<a@x.org>"},
               {u"a@x.org", true, "<a@x.org>"},
               {u"Ann Lee  <a@x.org>", false, "<a@x.org>"},
               {u"Ann Lee  <a@x.org>", true, "Ann Lee <a@x.org>"},
               {u"Zoë <z@x.org>", true, "Zo\xEB <z@x.org>"},
               {u"Jiří <j@x.org>", true, "=?UTF-8?B?SmnFmcOt?= <j@x.org>"},
               {u"<a@x.org>", true, " <a@x.org>"}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeMailAddress(c.address, c.with_name), c.want) << base::ToUtf8(c.address);
  }
}

TEST(MailAddress, EscapeBytes) {
  EXPECT_EQ(EscapeBytes("Bug report", QWordEscapes(), '='), "Bug=20report");
  // The set passed in decides what is escaped and the last argument is the lead character. Here
  // the @ passes through, while the blank, "?", "&" and the byte 0xFF become two upper-case hex
  // digits each.
  EXPECT_EQ(EscapeBytes("a b@x.org?&\xFF", MailtoEscapes(), '%'), "a%20b@x.org%3F%26%FF");
  EXPECT_EQ(EscapeBytes("", MailtoEscapes(), '%'), "");
  EXPECT_EQ(HexDigitChar(10), 'A');
}

// Extensions match without regard to case, and unknown or absent ones fall back to
// application/octet-stream. In "dir.txt/file" the dot belongs to the folder, so the file counts as
// having no extension.
TEST(MailMime, TypesByExtension) {
  struct Case {
    std::u16string name, type;
  } cases[] = {{u"a.TXT", u"text/plain"},
               {u"a.mbr", u"text/plain"},
               {u"a.ini", u"text/plain"},
               {u"b.JPEG", u"image/jpeg"},
               {u"b.jpg", u"image/jpeg"},
               {u"c.PNG", u"image/png"},
               {u"d.zip", u"application/zip"},
               {u"e.exe", u"application/octet-stream"},
               {u"noext", u"application/octet-stream"},
               {u"dir.txt/file", u"application/octet-stream"}};
  for (const auto& c : cases) EXPECT_EQ(MimeTypeOfFile(c.name), c.type) << base::ToUtf8(c.name);
  EXPECT_TRUE(IsOnline(false));
}

TEST(ReportAttachments, ZipGroupsIgnoreCaseAndMissingFilesAreLeftOut) {
  const fs::path folder = fs::temp_directory_path() / ("vt_zip_" + std::to_string(getpid()));
  fs::create_directories(folder / "out");
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
    // Each file contains its own name, which later shows which source ended up under which name in
    // the archive.
    std::ofstream(folder / name) << name;
  }
  TIQEAttachments list;
  auto path = [&](const char* name) { return base::FromUtf8((folder / name).string()); };
  // The arguments are the path, the name to send under, the archive to pack into and the form
  // field. The first two entries name the same archive in different case and must share it.
  list.Add(path("one.txt"), u"first.txt", u"bundle.zip", u"f1");
  list.Add(path("two.txt"), u"second.txt", u"BUNDLE.ZIP", u"f2");
  list.Add(path("three.txt"), u"third.txt", u"", u"f3");
  list.Add(path("gone.txt"), u"gone.txt", u"", u"f4");
  const auto prepared =
      PrepareReportAttachments(&list, base::FromUtf8((folder / "out").string() + "/"));
  // Four entries shrink to two files: one archive for the pair and the loose file, while the
  // missing one drops out.
  ASSERT_EQ(prepared.files.size(), 2u);
  EXPECT_EQ(prepared.files[0], base::FromUtf8((folder / "out/bundle.zip").string()));
  EXPECT_EQ(prepared.send_as[0], u"bundle.zip");
  // An archive goes under its own name as field, not under "f1" or "f2"; a loose file keeps its
  // field. The spelling comes from the first entry of the group.
  EXPECT_EQ(prepared.fields[0], u"bundle.zip");
  EXPECT_EQ(prepared.files[1], path("three.txt"));
  EXPECT_EQ(prepared.send_as[1], u"third.txt");
  EXPECT_EQ(prepared.fields[1], u"f3");
  const std::string command =
      "/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]);"
      " print(','.join(n+'='+z.read(n).decode() for n in z.namelist()))\" " +
      (folder / "out/bundle.zip").string();
  FILE* p = popen(command.c_str(), "r");
  char line[256] = {};
  ASSERT_TRUE(p && fgets(line, sizeof line, p));
  pclose(p);
  // Members carry their send-as names and the sources' contents, in the order they were added.
  EXPECT_STREQ(line, "first.txt=one.txt,second.txt=two.txt\n");
  // Without a temp folder the group is left out.
  EXPECT_EQ(PrepareReportAttachments(&list, u"").files.size(), 1u);
  fs::remove_all(folder);
}

TEST(MailMime, OpeningLaysOutTheProgressAreas) {
  // Records each area's title and width and counts the steps, so the layout can be checked without
  // a window.
  struct Recorder : NullProgressAlert {
    std::vector<std::pair<std::string, int>> areas;
    int nexts = 0;
    void AppendArea(const std::u16string& t, int w) override {
      areas.emplace_back(base::ToUtf8(t), w);
    }
    void NextArea() override { ++nexts; }
  };
  const fs::path file = fs::temp_directory_path() / ("vt_open_" + std::to_string(getpid()));
  std::ofstream(file) << std::string(1600, 'x');
  const SendProgressTexts texts{u"prep", u"mx", u"conn", u"mail", u"att", u"final"};
  Recorder r;
  OpenedAttachments opened;
  // One of the two files cannot be opened, yet the call succeeds because the other one can.
  EXPECT_TRUE(OpenAttachmentFiles(r, texts, {base::FromUtf8(file.string()), u"/nonexistent"}, true,
                                  true, opened));
  EXPECT_EQ(opened.opened, 1);
  // The missing file keeps its slot with descriptor -1, so the indexes still agree with the list
  // that was passed in.
  EXPECT_EQ(opened.fds[1], -1);
  EXPECT_EQ(opened.sizes[0], 1600u);
  const std::vector<std::pair<std::string, int>> want = {
      {"prep", 500}, {"mx", 500}, {"conn", 500}, {"mail", 100}, {"att", 100}, {"final", 1000}};
  EXPECT_EQ(r.areas, want);
  EXPECT_EQ(r.nexts, 1);
  CloseAttachmentFiles(opened);
  Recorder none;
  // A list in which no file opens is a failure, whereas the empty list on the next call is not.
  EXPECT_FALSE(OpenAttachmentFiles(none, texts, {u"/nonexistent"}, false, false, opened));
  EXPECT_TRUE(OpenAttachmentFiles(none, texts, {}, false, false, opened));
  fs::remove(file);
}

}  // namespace
}  // namespace vt::crash
