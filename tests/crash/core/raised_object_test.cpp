/*
 * Checks how a caught C++ exception or a signal is turned into a description with a class name, an
 * ancestry and a message. The later tests use the two main consumers of that: the message tidier,
 * which leaves one closing full stop, and the filter lookup, which matches class names against two
 * lists. A null description is valid input throughout and reads as "Unknown".
 */
#include "crash/core/raised_object.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "crash/core/qel_exception.h"

namespace vt::crash {
namespace {

struct DiskError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST(RaisedObject, NamesTheClassAndItsAncestry) {
  const auto disk = DescribeException(std::make_exception_ptr(DiskError("disk full")));
  EXPECT_EQ(ExceptionClassText(disk.get()), u"vt::crash::(anonymous namespace)::DiskError");
  EXPECT_TRUE(IsOrDescendsFrom(disk.get(), u"std::runtime_error"));
  EXPECT_TRUE(IsOrDescendsFrom(disk.get(), u"std::exception"));
  EXPECT_FALSE(IsOrDescendsFrom(disk.get(), u"std::logic_error"));
  EXPECT_EQ(ExceptionMessageText(disk.get()), u"disk full.");

  const auto qel = DescribeException(std::make_exception_ptr(QelException(u"Cannot read!!")));
  EXPECT_EQ(ExceptionClassText(qel.get()), u"vt::crash::QelException");
  EXPECT_EQ(ExceptionMessageText(qel.get()), u"Cannot read.");

  // An int has neither a message nor base classes, so its type name stands in for the message.
  const auto number = DescribeException(std::make_exception_ptr(42));
  EXPECT_EQ(ExceptionClassText(number.get()), u"int");
  EXPECT_EQ(ExceptionMessageText(number.get()), u"int.");

  EXPECT_EQ(ExceptionClassText(nullptr), u"Unknown");
  EXPECT_EQ(ExceptionMessageText(nullptr), u"Unknown.");
  // A signal has no C++ type to inspect, so its class names are passed in, and the ancestry check
  // looks among them.
  const auto fault = DescribeSignal({u"EAccessViolation", u"EExternal"}, u"Access violation");
  EXPECT_TRUE(IsOrDescendsFrom(fault.get(), u"EExternal"));
}

TEST(TidiedMessage, EndsInOneFullStop) {
  // Trailing runs of stops and exclamation marks, even mixed, become one stop. The stray \x01 is
  // dropped but the line break inside the text stays.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Stop!!!", u"Stop."},         {u"Wait...", u"Wait."},
      {u"No end", u"No end."},        {u"  \t ", u"Unknown."},
      {u"a\x01" u"b\r\nc", u"ab\r\nc."}, {u"Mixed.!.!", u"Mixed."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TidiedMessage(in), out);
}

TEST(ExceptionFilterIndex, PicksTheFirstListThatNamesAClassOfTheObject) {
  const auto disk = DescribeException(std::make_exception_ptr(std::runtime_error("x")));
  struct Case {
    std::u16string f1, f2;
    int index;
  } cases[] = {
      {u"std::runtime_error", u"std::exception", 0},
      {u" EDBEditError , std::exception ", u"", 0},
      {u"EDBEditError", u"std::exception", 1},
      {u"EDBEditError", u"", 2},
      {u"", u" , ", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ExceptionFilterIndex(disk.get(), c.f1, c.f2), c.index);
  EXPECT_EQ(ExceptionFilterIndex(nullptr, u"std::exception", u"std::exception"), 2);
}

}  // namespace
}  // namespace vt::crash
