/*
 * Runs CreateBugzillaBug against a local HTTP server that gives a canned XML-RPC reply for each
 * method name. The small builders below make the replies and also the fragments searched for in
 * the recorded requests, so a request has to match them byte for byte. One test follows the whole
 * flow from the version query to the attachment, and the other replaces one reply at a time and
 * expects the flow to end at that call.
 */
#include "crash/delivery/bugzilla.h"

#include <gtest/gtest.h>

#include <map>

#include "crash/core/base64.h"
#include "support/http_test_server.h"
#include "tracker_fixture.h"

namespace vt::crash {
namespace {

using vt::test::RecordedRequest;
using vt::test::TestReply;

// Calls are told apart by the method name in the body. The 12 skipped characters are the length of
// the opening tag, and a body without both tags gives an empty name.
std::string MethodOf(const RecordedRequest& r) {
  const size_t at = r.body.find("<methodName>");
  const size_t end = r.body.find("</methodName>");
  if (at == std::string::npos || end == std::string::npos) return {};
  return r.body.substr(at + 12, end - at - 12);
}

// Wraps members as a successful response whose single parameter is a struct.
std::string Reply(const std::string& members) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><methodResponse><params><param><value>"
         "<struct>" +
         members + "</struct></value></param></params></methodResponse>";
}
// The value goes in as it is, so callers add the type element and escape markup characters
// themselves.
std::string Member(const std::string& name, const std::string& value) {
  return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}
std::string Array(const std::vector<std::string>& values) {
  std::string out = "<array><data>";
  for (const auto& v : values) out += "<value>" + v + "</value>";
  return out + "</data></array>";
}
// Builds a list of structs with a name each, the form used here for products' components and
// versions and for the values of a field.
std::string Named(const std::vector<std::string>& names) {
  std::vector<std::string> structs;
  for (const auto& n : names)
    structs.push_back("<struct>" + Member("name", "<string>" + n + "</string>") + "</struct>");
  return Array(structs);
}
// The field's name has no type element, which XML-RPC reads as a string, while the names of its
// values are marked as strings. The client thus meets both forms.
std::string Field(const std::string& name, const std::vector<std::string>& values) {
  return "<struct>" + Member("name", name) + Member("values", Named(values)) + "</struct>";
}
// A fault takes the place of the parameters; its text is what the failing case below expects to
// see reported.
std::string Fault(const std::string& text) {
  return "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>" +
         Member("faultString", "<string>" + text + "</string>") +
         Member("faultCode", "<int>300</int>") + "</struct></value></fault></methodResponse>";
}

// A tracker with two products; `replace` answers one method differently.
class BugzillaTest : public TrackerTest {
 protected:
  void SetUp() override {
    // The data makes matching do some work: one id is an int and the other an i4, the wanted
    // product comes second, and its component has an escaped ampersand.
    replies_ = {
        {"Bugzilla.version", TestReply::Text(Reply(Member("version", "<string>5.0.4</string>")))},
        {"Product.get_enterable_products",
         TestReply::Text(Reply(Member("ids", Array({"<int>3</int>", "<i4>7</i4>"}))))},
        {"Product.get",
         TestReply::Text(Reply(Member(
             "products", Array({"<struct>" + Member("name", "<string>Other</string>") +
                                    Member("components", Named({"Misc"})) +
                                    Member("versions", Named({"unspecified"})) + "</struct>",
                                "<struct>" + Member("name", "<string>Vell Tarvik</string>") +
                                    Member("components", Named({"Search", "Crash &amp; hang"})) +
                                    Member("versions", Named({"1.0", "2.1"})) + "</struct>"}))))},
        {"Bug.fields", TestReply::Text(Reply(
                           Member("fields", Array({Field("priority", {"P1", "P2"}),
                                                   Field("bug_severity", {"critical", "normal"}),
                                                   Field("op_sys", {"Windows", "Other"}),
                                                   Field("rep_platform", {"PC", "Macintosh"})}))))},
        {"Bug.create", TestReply::Text(Reply(Member("id", "<int>42</int>")))},
        {"Bug.add_attachment", TestReply::Text(Reply(Member("ids", Array({"<int>9</int>"}))))},
    };
    Start({"/bugs", "/bugs/xmlrpc.cgi", &MethodOf, &CreateBugzillaBug}, "vt_bug_", "bugreport.txt");
    c_.account = u"reporter@example.org";
    // The "<" has to leave as "&lt;" or the request would no longer be well-formed XML.
    c_.password = u"pa<ss";
    // Project and area differ from the tracker's names in case. The bug must carry the tracker's
    // spelling, so "vell tarvik" becomes "Vell Tarvik" and "crash & HANG" becomes "Crash & hang".
    c_.project = u"vell tarvik";
    c_.area = u"crash & HANG";
    c_.title = u"Crash in <Search> & more";
    c_.description = u"details";
    // The tracker offers just Windows and Other, so this system is sent as Other.
    c_.os = u"Debian GNU/Linux 12";
    c_.version = u"2.1";
    c_.callstack_crc = u"0123456789abcdef0123456789abcde";
    c_.assign_to = u"ann@example.org";
  }
};

TEST_F(BugzillaTest, ABugIsCreatedWithTheMatchedValuesAndItsFileAttached) {
  ASSERT_TRUE(Run());
  // The order matters because later calls use earlier replies: the product ids go into
  // Product.get, and the new bug's id goes into Bug.add_attachment.
  EXPECT_EQ(Methods(), (std::vector<std::string>{
                           "Bugzilla.version", "Product.get_enterable_products", "Product.get",
                           "Bug.fields", "Bug.create", "Bug.add_attachment"}));
  const auto requests = server_->Requests();
  // The login travels in the body of each call, the version query included.
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.Header("Content-Type"), "text/xml");
    EXPECT_NE(r.body.find(Member("Bugzilla_login", "<string>reporter@example.org</string>")),
              std::string::npos);
    EXPECT_NE(r.body.find(Member("Bugzilla_password", "<string>pa&lt;ss</string>")),
              std::string::npos);
  }
  // Index 2 is Product.get, by the order checked above. The 7 arrived as an i4 and leaves as an
  // int.
  EXPECT_NE(requests[2].body.find(Member("ids", Array({"<int>3</int>", "<int>7</int>"}))),
            std::string::npos);
  const std::string& create = requests[4].body;
  // SetUp gives no priority, severity or platform, so those come from the values the tracker
  // offers. P2 and normal are second in their lists, so taking the first value would fail here.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"product", "Vell Tarvik"},
           {"component", "Crash &amp; hang"},
           {"summary", "Crash in &lt;Search&gt; &amp; more"},
           {"version", "2.1"},
           {"description", "details"},
           {"op_sys", "Other"},
           {"alias", "0123456789abcdef0123456789abcde"},
           {"priority", "P2"},
           {"severity", "normal"},
           {"platform", "PC"},
           {"assigned_to", "ann@example.org"}}) {
    // Name and value are searched as one member, so the right text under another name doesn't
    // count.
    EXPECT_NE(create.find(Member(name, "<string>" + value + "</string>")), std::string::npos)
        << name;
  }
  // The 42 is the id from the Bug.create reply, sent as an array even for a single bug. The file's
  // content travels as base64.
  const std::string& attach = requests[5].body;
  for (const std::string& want : std::vector<std::string>{
           Member("ids", Array({"<int>42</int>"})),
           Member("file_name", "<string>bugreport.txt</string>"),
           Member("content_type", "<string>text/plain</string>"),
           Member("data", "<base64>" + Base64EncodeStr("report text") + "</base64>")}) {
    EXPECT_NE(attach.find(want), std::string::npos) << want;
  }
}

TEST_F(BugzillaTest, AFailingCallEndsTheFlowThere) {
  // Each case names the method to break, its reply and the error text expected. They cover a
  // fault, a reply cut short, a page that isn't XML-RPC, an HTTP error and a closed connection.
  // The id "4x2" must be refused as a whole and not read as 4.
  const FailingCall cases[] = {
      {"Product.get_enterable_products",
       TestReply::Text(Fault("The username or password you entered is not valid.")),
       "The username or password you entered is not valid."},
      {"Product.get", TestReply::Cut(Reply(Member("products", Named({"Vell Tarvik"})))), ""},
      {"Bug.fields", TestReply::Text("<html><body>Internal error</body>"), "not an XML-RPC reply"},
      {"Bug.create", TestReply::Text("<html>Server Error</html>", 500), "HTTP status 500"},
      {"Bug.create", TestReply::Text(Reply(Member("id", "<int>4x2</int>"))),
       "no bug id in the reply"},
      {"Bug.add_attachment", TestReply::Close(), ""},
  };
  for (const auto& c : cases) ExpectTheFlowToEndAt(c);
}

}  // namespace
}  // namespace vt::crash
