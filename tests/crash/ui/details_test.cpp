/*
 * Checks how a crash report becomes the tabs of the details view. The report's header and sections
 * give the tab captions, SyncTabCaptions brings an existing row of tabs in line with them, and
 * DetailsTabText picks the title and text of one tab. ShownTab remembers what is displayed, so an
 * unchanged text causes no rebuild. FormatDetailsTab then turns title and text into columns and
 * items, or into plain text for the edit control when no list suits it.
 */
#include <gtest/gtest.h>

#include "crash/ui/details_format.h"
#include "crash/ui/details_tabs.h"

namespace vt::crash {
namespace {

std::vector<std::u16string> Texts(const FormattedTab& t) {
  std::vector<std::u16string> out;
  for (const auto& item : t.items) out.push_back(item.text);
  return out;
}
// Writes the columns as one comparable string: | separates them, ^ marks an upper column and a
// leading space a right-aligned one, so "^handle|file name| version" has its third column
// right-aligned.
std::u16string Captions(const FormattedTab& t) {
  std::u16string out;
  for (const auto& c : t.columns) out += (out.empty() ? u"" : u"|") + std::u16string(c.upper ? u"^" : u"") + (c.right ? u" " : u"") + c.caption;
  return out;
}

// The order matters to the tests, which erase, cut and extend sections by index: two thread stacks
// come first, then the registers at index 2.
ReportParts Report() {
  ReportParts r;
  r.header = {{u"date/time", u"2026-12-12, 22:14:27"}, {u"exception message", u"Access violation"}};
  r.sections = {{u"main thread ($1)", u"0040 velltarvik main.cpp 12 +1 main"},
                {u"worker ($2)", u"0050 velltarvik pool.cpp 40 +2 Run"},
                {u"cpu registers", u"rax = 0000000000000001\r\nrbx = 0000000000000002"},
                {u"disassembling", u"00401000   push rbp"},
                {u"modules", u"00400000 velltarvik 1.0.0.0 /opt/vt/velltarvik"}};
  return r;
}

TEST(DetailsTabs, CaptionsFromTheReport) {
  EXPECT_EQ(DetailsTabCaptions(Report()),
            (std::vector<std::u16string>{u"general", u"call stacks", u"cpu regs", u"disasm", u"modules"}));
  ReportParts one = Report();
  one.sections.erase(one.sections.begin() + 1);  // no second thread
  // The plural depends on a second thread section, which was just erased.
  EXPECT_EQ(DetailsTabCaptions(one)[1], u"call stack");
  ReportParts leak;
  leak.header = {{u"allocation number", u"17"}};
  leak.sections = {{u"memory dump", u"..."}, {u"call stack", u"..."}};
  // This report, whose header starts with an allocation number, gets no general tab; its sections
  // supply the tabs directly.
  EXPECT_EQ(DetailsTabCaptions(leak), (std::vector<std::u16string>{u"memory dump", u"call stack"}));
}

// The result tells whether anything changed. "call stack" and "old" give way to new captions while
// "general" stays, and a second call with the same list returns false.
TEST(DetailsTabs, SyncDeletesAndInsertsInPlace) {
  std::vector<std::u16string> tabs = {u"general", u"call stack", u"old"};
  EXPECT_TRUE(SyncTabCaptions(tabs, {u"general", u"call stacks", u"cpu regs"}));
  EXPECT_EQ(tabs, (std::vector<std::u16string>{u"general", u"call stacks", u"cpu regs"}));
  EXPECT_FALSE(SyncTabCaptions(tabs, {u"general", u"call stacks", u"cpu regs"}));
}

TEST(DetailsTabs, TabTextsAndNoRebuildOfEqualText) {
  const ReportParts r = Report();
  EXPECT_EQ(DetailsTabText(r, 0).text, u"date/time\t2026-12-12, 22:14:27\r\nexception message\tAccess violation");
  EXPECT_EQ(DetailsTabText(r, 1).text,
            u">> main thread ($1)\r\n0040 velltarvik main.cpp 12 +1 main\r\n\r\n>> worker ($2)\r\n0050 velltarvik pool.cpp 40 +2 Run");
  // Tab 2 is section 2 by arithmetic: the header takes tab 0 and both thread sections share tab 1.
  EXPECT_EQ(DetailsTabText(r, 2).title, u"cpu registers");
  EXPECT_EQ(DetailsTabText(r, 4).title, u"modules");
  ShownTab shown;
  EXPECT_TRUE(shown.Show(DetailsTabText(r, 2)));
  EXPECT_FALSE(shown.Show(DetailsTabText(r, 2)));
  ReportParts grown = r;
  grown.sections[2].second += u"\r\nrcx = 0000000000000003";
  // Same title but longer text counts as new content, so the tab has to be rebuilt.
  EXPECT_TRUE(shown.Show(DetailsTabText(grown, 2)));
  ReportParts single = r;
  single.sections.resize(1);  // without a thread section: only the first one
  EXPECT_EQ(DetailsTabText(single, 1).text, u">> main thread ($1)\r\n0040 velltarvik main.cpp 12 +1 main");
}

// Header lines already hold a tab between name and value, so they pass through unchanged. A dump
// row is cut at its wide gaps; the single spaces and the dash inside the hexadecimal part stay.
TEST(DetailsFormat, HeaderAndDumps) {
  const FormattedTab header = FormatDetailsTab(0, u"", u"a\tb\r\nc\td");
  EXPECT_EQ(Captions(header), u"description|value");
  EXPECT_EQ(Texts(header), (std::vector<std::u16string>{u"a\tb", u"c\td"}));
  const std::u16string dump =
      u"00007ffc0012ff00  01 02 03 04 05 06 07 08 - 41 42 43 44 45 46 47 48  ........ABCDEFGH\r\n"
      u"00007ffc0012ff10  01 02 03 04                                        ....";
  for (const char16_t* title : {u"memory dump", u"stack dump"}) {
    const FormattedTab t = FormatDetailsTab(3, title, dump);
    EXPECT_TRUE(t.fixed_font);
    EXPECT_EQ(Captions(t), u"address|data - hexadecimal|data - chars");
    EXPECT_EQ(Texts(t)[0], u"00007ffc0012ff00\t01 02 03 04 05 06 07 08 - 41 42 43 44 45 46 47 48\t........ABCDEFGH");
    // A short last row is padded with blanks up to the character column; that padding must not
    // reach the cell.
    EXPECT_EQ(Texts(t)[1], u"00007ffc0012ff10\t01 02 03 04\t....");
  }
}

TEST(DetailsFormat, AlignedTables) {
  const FormattedTab regs = FormatDetailsTab(2, u"cpu registers", u"rax = 0000000000000001\r\nrbx = 0000000000000002");
  EXPECT_EQ(Captions(regs), u"reg.|content");
  EXPECT_TRUE(regs.fixed_font);
  EXPECT_EQ(Texts(regs), (std::vector<std::u16string>{u"rax\t0000000000000001", u"rbx\t0000000000000002"}));
  // The title selects the column set, and the runs of blanks that align the text become one tab
  // between cells.
  const FormattedTab mods = FormatDetailsTab(
      3, u"modules",
      u"00400000 velltarvik  1.0.0.0 /opt/vt/velltarvik\r\n7f000000 libc.so.6  2.36.0.0 /lib/libc.so.6");
  EXPECT_EQ(Captions(mods), u"^handle|file name| version|path");
  EXPECT_EQ(Texts(mods)[1], u"7f000000\tlibc.so.6\t2.36.0.0\t/lib/libc.so.6");
  const FormattedTab procs = FormatDetailsTab(
      4, u"processes", u"0001 init    1 normal /sbin/init\r\n0200 sshd    1 high   /usr/sbin/sshd");
  EXPECT_EQ(Captions(procs), u"^id|file name|session|priority|path");
  EXPECT_EQ(Texts(procs)[1], u"0200\tsshd\t1\thigh\t/usr/sbin/sshd");
  // Rows that hold just an id and a name do not fill the process columns, so the text is not shown
  // as a list.
  EXPECT_FALSE(FormatDetailsTab(4, u"processes", u"0001 init\r\n0002 kthreadd").IsList());
}

TEST(DetailsFormat, CallStackRoles) {
  const std::u16string text =
      u">> main thread ($1)\r\n"
      u"00401a2c +1c velltarvik main.cpp   12 +1 main\r\n"
      u"00401b00 +20 velltarvik crash.cpp 140 +3 Crash\r\n"
      u"\r\n"
      u">> worker ($2)\r\n"
      u">> created by main thread ($1) at:\r\n"
      u"00402000 libc.so.6  start_thread";
  const FormattedTab t = FormatDetailsTab(1, u"main thread ($1)", text);
  EXPECT_EQ(Captions(t), u"^address|^ rel.|module|unit| line| rel.|function");
  // The blank line between threads is an item too: two captions, one note, three frames and the
  // blank make seven. The assertion stops the test before the indexes below could run past the
  // end.
  ASSERT_EQ(t.items.size(), 7u);
  EXPECT_TRUE(t.items[0].caption);
  EXPECT_EQ(t.items[1].text, u"00401a2c\t+1c\tvelltarvik\tmain.cpp\t12\t+1\tmain");
  EXPECT_EQ(t.items[2].text, u"00401b00\t+20\tvelltarvik\tcrash.cpp\t140\t+3\tCrash");
  EXPECT_TRUE(t.items[4].caption);
  EXPECT_FALSE(t.items[5].caption);  // a note under the caption
  // Parts a frame lacks leave empty cells, here the offset, unit, line and line offset, so the
  // function still lands in the seventh column.
  EXPECT_EQ(t.items[6].text, u"00402000\t\tlibc.so.6\t\t\t\tstart_thread");
}

TEST(DetailsFormat, DisassemblyMarksTheCurrentInstruction) {
  const std::u16string text =
      u"0000000000401000   push rbp  ; function entry point\r\n"
      u"0000000000401001 > mov rbp, rsp\r\n"
      u"; -----------------";
  const FormattedTab t = FormatDetailsTab(5, u"disassembling", text);
  EXPECT_EQ(Captions(t), u"address|asm code|comments");
  EXPECT_TRUE(t.fixed_font);
  EXPECT_EQ(t.items[0].background, 0u);
  // The > after the address selects the tint; an untinted row has background 0.
  EXPECT_EQ(t.items[1].background, kCurrentInstructionTint);
  // The mark's column becomes a no-break space in every line, so the code stays aligned.
  EXPECT_EQ(t.items[0].text, u"0000000000401000\t\u00A0 push rbp\t; function entry point");
  EXPECT_EQ(t.items[1].text, u"0000000000401001\t\u00A0 mov rbp, rsp");
  // A separator line has no address and is kept whole, without tabs.
  EXPECT_EQ(t.items[2].text, u"; -----------------");
}

TEST(DetailsFormat, GenericTextsAndLists) {
  // Lines that begin with + are tinted blue, and those with - are left plain.
  const FormattedTab signs = FormatDetailsTab(6, u"plugins", u"+ added one\r\n- removed two\r\n+ added three");
  EXPECT_TRUE(signs.fixed_font);
  EXPECT_EQ(signs.columns.size(), 1u);
  EXPECT_EQ(signs.items[0].background, kBlueTint);
  EXPECT_EQ(signs.items[1].background, 0u);
  // A first line starting with ^ supplies the column captions and is taken out of the items.
  const FormattedTab headed = FormatDetailsTab(6, u"extra", u"^name\tvalue\r\nalpha\t1\r\nbeta\t2");
  EXPECT_EQ(Captions(headed), u"^name|value");
  EXPECT_EQ(Texts(headed), (std::vector<std::u16string>{u"alpha\t1", u"beta\t2"}));
  EXPECT_FALSE(FormatDetailsTab(6, u"extra", u"one\ttwo\r\nthree").column_header);
  // Long lines at least a fifth as many as the short ones: the edit control.
  const std::u16string long_line(90, u'x');
  // One long line to five short ones is exactly a fifth and goes to the edit control; the sixth
  // short line below tips the text back to a list.
  EXPECT_FALSE(FormatDetailsTab(6, u"notes", long_line + u"\r\nshort\r\nshort\r\nshort\r\nshort\r\nshort").IsList());
  EXPECT_TRUE(FormatDetailsTab(6, u"notes", long_line + u"\r\nshort\r\nshort\r\nshort\r\nshort\r\nshort\r\nshort").IsList());
  EXPECT_FALSE(FormatDetailsTab(6, u"notes", u"just one line").IsList());
}

}  // namespace
}  // namespace vt::crash
