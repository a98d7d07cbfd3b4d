/*
 * Checks form encoding of single strings and of name=value lists: bytes are escaped one by one in
 * upper-case hex, and a space becomes a plus.
 */
#include "platform/net/form_encoding.h"

#include <gtest/gtest.h>

namespace vt::net {
namespace {

TEST(FormUrlEncode, KeepsUnreservedAndEscapesTheRest) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"2.2.6.131", "2.2.6.131"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"a b", "a+b"},
      {"{F2E1-9E}", "%7BF2E1-9E%7D"},
      {"a&b=c+d/e~", "a%26b%3Dc%2Bd%2Fe%7E"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("\0\n", 2), "%00%0A"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormUrlEncode(c.in), c.out) << c.in;
}

TEST(FormUrlEncode, EncodesNameAndValueEachOnItsOwnInOrder) {
  base::StringList fields;
  fields.Add(u"product_ver=2.2.6.131");
  fields.Add(u"product_id=16");
  fields.Add(u"gu_id={AB-CD}");
  // Only the first equals sign separates name from value; the second belongs to the value and is
  // escaped. An entry without one is sent as a bare name.
  fields.Add(u"odd name=a=b");
  fields.Add(u"no value");
  EXPECT_EQ(FormUrlEncodeFields(fields),
            "product_ver=2.2.6.131&product_id=16&gu_id=%7BAB-CD%7D&odd+name=a%3Db&no+value");
}

}  // namespace
}  // namespace vt::net
