/*
 * Checks how a fatal signal becomes an exception code, then a message, then an exception object.
 * Most tests build a FaultSignal by hand, so nothing really faults; the instruction address is
 * passed separately from the accessed address that the signal carries. The last test reads abort
 * messages from a record laid against an unmapped page, where reading one byte too far would crash
 * the test.
 */
#include "crash/capture/fault_messages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "base/text.h"
#include "crash/capture/abort_message.h"

namespace vt::crash {
namespace {

// One signal with the code and the text expected for it. near_guard takes part in the choice:
// SIGBUS with BUS_ADRERR is a stack overflow when it is set and an in-page error when it is not.
struct FaultCase {
  int signo, code;
  bool near_guard;
  uint32_t exception_code;
  const char* message;
};

TEST(FaultMessages, EachFaultHasTheTextOfTheSystemExceptionItStandsFor) {
  // The last two rows are signals that were sent, not raised by a fault. They get 0xE0000000 plus
  // the signal number: SIGSEGV is 11, hence E000000B, and SIGFPE is 8, hence E0000008.
  const FaultCase cases[] = {
      {SIGSEGV, SEGV_ACCERR, true, 0xC00000FD, "Stack overflow"},
      {SIGBUS, BUS_ADRERR, true, 0xC00000FD, "Stack overflow"},
      {SIGBUS, BUS_ADRERR, false, 0xC0000006,
       "Bus error (in-page error) at address 0000000000001234. The page of address "
       "0000000000000010 could not be read in"},
      {SIGBUS, BUS_OBJERR, false, 0xC0000006,
       "Bus error (in-page error) at address 0000000000001234. The page of address "
       "0000000000000010 could not be read in"},
      {SIGBUS, BUS_ADRALN, false, 0xC0000005,
       "Access violation at address 0000000000001234. Read of address 0000000000000010"},
      {SIGFPE, FPE_INTDIV, false, 0xC0000094, "Division by zero"},
      {SIGFPE, FPE_INTOVF, false, 0xC0000095, "Integer overflow"},
      {SIGFPE, FPE_FLTDIV, false, 0xC000008E, "Floating point division by zero"},
      {SIGFPE, FPE_FLTOVF, false, 0xC0000091, "Floating point overflow"},
      {SIGFPE, FPE_FLTUND, false, 0xC0000093, "Floating point underflow"},
      {SIGFPE, FPE_FLTRES, false, 0xC000008F, "Invalid floating point operation"},
      {SIGFPE, FPE_FLTINV, false, 0xC0000090, "Invalid floating point operation"},
      {SIGFPE, FPE_FLTSUB, false, 0xC000008C, "Range check error"},
      {SIGILL, ILL_PRVOPC, false, 0xC0000096, "Privileged instruction"},
      {SIGILL, ILL_PRVREG, false, 0xC0000096, "Privileged instruction"},
      {SIGILL, ILL_ILLOPC, false, 0xC000001D, "External exception C000001D"},
      {SIGSEGV, SI_USER, false, 0xE000000B, "External exception E000000B"},
      {SIGFPE, SI_TKILL, false, 0xE0000008, "External exception E0000008"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.message);
    // Each row is a read of address 0x10 by an instruction at 0x1234. Only the access and in-page
    // texts show these two numbers.
    FaultSignal fault{c.signo, c.code, 0x10, false, c.near_guard};
    EXPECT_EQ(FaultExceptionCode(fault), c.exception_code);
    // The text is made from the expected code, not from the computed one, so a wrong code does not
    // also show up as a wrong text.
    EXPECT_EQ(base::ToUtf8(FaultCodeMessage(c.exception_code, fault, 0x1234)), c.message);
  }
}

TEST(FaultMessages, CodesOutsideTheTableAreExternalExceptionsInHexadecimal) {
  // The first three codes come from no signal in the table above but still have a text. The other
  // two fall back to the hexadecimal form, which is not padded: 0x1 prints as 1, unlike the
  // addresses, which take 16 digits.
  const std::pair<uint32_t, const char*> cases[] = {
      {0xC000013A, "Control-C hit"},
      {0xC000008D, "Floating point underflow"},
      {0xC0000092, "Invalid floating point operation"},
      {0xE06D7363, "External exception E06D7363"},
      {0x1, "External exception 1"},
  };
  for (auto& [code, text] : cases)
    EXPECT_EQ(base::ToUtf8(FaultCodeMessage(code, FaultSignal{}, 0)), text);
}

TEST(FaultMessages, AnAccessFaultNamesTheModuleTheAccessAndBothAddresses) {
  EXPECT_EQ(base::ToUtf8(AccessViolationText(0x401a2b, u"vt", true, 0)),
            "Access violation at address 0000000000401a2b in module 'vt'. Write of address "
            "0000000000000000");
  EXPECT_EQ(base::ToUtf8(AccessViolationText(0x10, u"libc.so.6", false, 0xdeadbeef)),
            "Access violation at address 0000000000000010 in module 'libc.so.6'. Read of "
            "address 00000000deadbeef");
  // Outside every module, as a jump to address 0 faults.
  EXPECT_EQ(base::ToUtf8(AccessViolationText(0, u"", false, 0)),
            "Access violation at address 0000000000000000. Read of address 0000000000000000");
}

// The name goes into a text that is itself built from a pattern. It has to be inserted as plain
// text, or the %s and %p in it would be replaced or would shift the later values.
TEST(FaultMessages, PlaceholdersInAModuleNameStayAsTheyAre) {
  EXPECT_EQ(base::ToUtf8(AccessViolationText(0x20, u"lib%s%p.so", false, 0x30)),
            "Access violation at address 0000000000000020 in module 'lib%s%p.so'. Read of "
            "address 0000000000000030");
}

TEST(FaultMessages, AnAccessFaultInThisProgramNamesItsFile) {
  // The address of a function linked into this test lies inside the running program, so the module
  // found is the test's own executable. Renaming that executable means changing the expected text
  // below.
  const uint64_t here = reinterpret_cast<uint64_t>(&FaultCodeMessage);
  FaultSignal fault{SIGSEGV, SEGV_MAPERR, 0x8, true, false};
  const std::string text = base::ToUtf8(FaultCodeMessage(FaultExceptionCode(fault), fault, here));
  EXPECT_NE(text.find("in module 'test_crash_capture'. Write of address 0000000000000008"),
            std::string::npos)
      << text;
  // With 0x8 as the instruction address too, no module contains it and the "in module" part is
  // left out.
  EXPECT_EQ(base::ToUtf8(FaultCodeMessage(0xC0000005, fault, 0x8)),
            "Access violation at address 0000000000000008. Write of address 0000000000000008");
}

TEST(FaultMessages, TheFaultIsDescribedAsTheReportersOwnException) {
  FaultSignal fault{SIGFPE, FPE_INTDIV, 0, false, false};
  auto object = DescribeFault(fault, 0);
  ASSERT_TRUE(object);
  EXPECT_EQ(base::ToUtf8(ExceptionClassText(object.get())), "vt::crash::QelException");
  // The object's message ends with a full stop, which the bare text from FaultCodeMessage does not
  // have.
  EXPECT_EQ(base::ToUtf8(ExceptionMessageText(object.get())), "Division by zero.");
}

TEST(FaultMessages, TheCLibrarysAbortIsARuntimeErrorAndASentAbortAnExternalException) {
  // The last field separates the two aborts: set, it gives a runtime error; clear, the signal
  // counts as sent and gets 0xE0000000 plus 6, the number of SIGABRT.
  FaultSignal abort{SIGABRT, SI_TKILL, 0, false, false, true};
  // This process has not aborted: the C library has printed nothing.
  EXPECT_EQ(base::ToUtf8(FaultMessage(abort, 0)), "Runtime error");
  FaultSignal sent{SIGABRT, SI_USER, 0, false, false, false};
  EXPECT_EQ(base::ToUtf8(FaultMessage(sent, 0)), "External exception E0000006");
}

// An abort-message record at the end of a page whose successor is not mapped.
class AbortRecord {
 public:
  AbortRecord() {
    const long page = sysconf(_SC_PAGESIZE);
    auto* base = static_cast<char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // Giving back the second page makes a read at end_ or beyond fault at once, instead of quietly
    // finding zeros.
    munmap(base + page, page);
    page_ = base;
    end_ = base + page;
  }
  ~AbortRecord() { munmap(page_, end_ - page_); }
  // Lays the size field and then the text so that the last byte of the text is the last byte of
  // the page. "unended" takes 4 + 7 bytes and so starts at end_ - 11. That address need not be
  // aligned, hence memcpy. A later Put writes over the earlier record, so each one must be read
  // before the next.
  uint64_t Put(uint32_t size, const std::string& text) {
    char* at = end_ - sizeof size - text.size();
    std::memcpy(at, &size, sizeof size);
    std::memcpy(at + sizeof size, text.data(), text.size());
    return reinterpret_cast<uint64_t>(at);
  }

 private:
  char* page_;
  char* end_;
};

TEST(FaultMessages, TheAbortMessageIsReadWithoutTrustingItsRecord) {
  struct Case {
    const char* name;
    uint32_t size;
    std::string text;
    const char* message;
  };
  // The size counts its own four bytes, so 4 leaves no text and 0 is less than the field itself.
  // Even the 64 of the first row is more than the 34 bytes stored, so reading has to stop at the
  // terminating zero. The explicit string lengths keep that zero in the text; "unended" has none
  // and must stop at the end of the page.
  const Case cases[] = {
      {"a message and its line end", 64, std::string("free(): double free detected\n\0", 30),
       "free(): double free detected"},
      {"a size far beyond the mapping", 0xffffffff, std::string("short\n\0", 7), "short"},
      {"a size that holds no text", 4, std::string("ignored\0", 8), ""},
      {"a size of nothing", 0, std::string("ignored\0", 8), ""},
      {"a text without its end", 0xffffffff, "unended", "unended"},
  };
  AbortRecord record;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base::ToUtf8(AbortMessageAt(record.Put(c.size, c.text))), c.message);
  }
  EXPECT_EQ(AbortMessageAt(0), u"");
}

}  // namespace
}  // namespace vt::crash
