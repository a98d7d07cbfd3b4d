/*
 * Drives the Mantis client over SOAP against a local server that answers each method from a table.
 * The fixture fills the table with one good reply per method and describes the issue to file. One
 * test checks the order of the ten calls and the values chosen from the lists; the other replaces
 * one reply at a time and expects the flow to stop at that call. The small builders at the top
 * produce the envelopes, items and faults that the replies are made of.
 */
#include "crash/delivery/mantis.h"

#include <gtest/gtest.h>

#include <map>

#include "crash/core/base64.h"
#include "support/http_test_server.h"
#include "tracker_fixture.h"

namespace vt::crash {
namespace {

using vt::test::RecordedRequest;
using vt::test::TestReply;

// Takes the method name from the first element in the SOAP body. The marker is 20 characters long,
// so the name starts there and runs to the next ">": "<ns1:mc_version>" gives "mc_version". A body
// without the marker gives an empty name.
std::string MethodOf(const RecordedRequest& r) {
  const size_t body = r.body.find("<SOAP-ENV:Body><ns1:");
  if (body == std::string::npos) return {};
  const size_t at = body + 20;
  return r.body.substr(at, r.body.find('>', at) - at);
}

std::string Envelope(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>" +
         inner + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}
// A successful reply wraps its value in an element named after the method plus "Response". The
// value is inserted as it stands, so it may be plain text or ready-made markup.
std::string Return(const std::string& method, const std::string& value) {
  return Envelope("<ns1:" + method + "Response><return xsi:type=\"x\">" + value +
                  "</return></ns1:" + method + "Response>");
}
// The last argument adds child elements after the name, such as a real name or nested
// sub-projects.
std::string Item(const std::string& id, const std::string& name, const std::string& more = "") {
  return "<item xsi:type=\"tns:ObjectRef\"><id xsi:type=\"xsd:integer\">" + id +
         "</id><name xsi:type=\"xsd:string\">" + name + "</name>" + more + "</item>";
}
// A fault takes the place of the method's response element inside the body, and its text is what
// the client should report.
std::string Fault(const std::string& text) {
  return Envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>" + text +
                  "</faultstring></SOAP-ENV:Fault>");
}

// The table lists values by method, and SetUp wraps each one as a reply before the server starts.
// A test that adds a method to the flow needs an entry here too.
class MantisTest : public TrackerTest {
 protected:
  void SetUp() override {
    // "Vell Tarvik" appears twice, as sub-project 5 of Inbox and as top-level project 2, so the id
    // in later requests shows which one was matched. The category is written with &amp; because it
    // stands inside XML.
    const std::map<std::string, std::string> values = {
        {"mc_version", "1.2.19"},
        {"mc_projects_get_user_accessible",
         Item("1", "Inbox", "<subprojects>" + Item("5", "Vell Tarvik") + "</subprojects>") +
             Item("2", "Vell Tarvik", "<subprojects/>")},
        {"mc_enum_access_levels", Item("10", "viewer") + Item("55", "developer")},
        {"mc_project_get_categories", "<item>General</item><item>Crash &amp; hang</item>"},
        {"mc_project_get_versions", Item("1", "1.0") + Item("2", "2.1")},
        {"mc_project_get_users",
         Item("7", "ann", "<real_name>Ann Lee</real_name>") + Item("8", "bob")},
        {"mc_enum_priorities", Item("10", "none") + Item("30", "normal")},
        {"mc_enum_severities", Item("50", "minor") + Item("70", "crash")},
        {"mc_issue_add", "123"},
        {"mc_issue_attachment_add", "9"},
    };
    replies_.clear();
    for (const auto& [method, value] : values) {
      replies_[method] = TestReply::Text(Return(method, value));
    }
    Start({"/mantis", "/mantis/api/soap/mantisconnect.php", &MethodOf, &CreateMantisIssue},
          "vt_issue_", "screen.png");
    c_.account = u"reporter";
    // The "<" must be escaped in the credentials, which every request carries.
    c_.password = u"pa<ss";
    // Project and category differ in case from the server's lists; matching has to ignore that and
    // send the server's spelling back.
    c_.project = u"VELL TARVIK";
    c_.area = u"crash & hang";
    c_.assign_to = u"Ann";
    c_.title = u"Crash in <Search> & more";
    c_.description = u"details";
    c_.os = u"Debian GNU/Linux 12";
    c_.version = u"2.1";
  }
};

TEST_F(MantisTest, AnIssueIsAddedWithTheMatchedValuesAndItsFileAttached) {
  ASSERT_TRUE(Run());
  // The checks further down pick requests by index from this order: 3 is the category list, 5 the
  // user list, 8 the new issue and 9 the attachment.
  EXPECT_EQ(Methods(), (std::vector<std::string>{
                           "mc_version", "mc_projects_get_user_accessible", "mc_enum_access_levels",
                           "mc_project_get_categories", "mc_project_get_versions",
                           "mc_project_get_users", "mc_enum_priorities", "mc_enum_severities",
                           "mc_issue_add", "mc_issue_attachment_add"}));
  const auto requests = server_->Requests();
  for (const auto& r : requests) {
    EXPECT_EQ(r.Header("Content-Type"), "text/xml");
    EXPECT_NE(r.body.find("<username xsi:type=\"xsd:string\">reporter</username>"
                          "<password xsi:type=\"xsd:string\">pa&lt;ss</password>"),
              std::string::npos);
  }
  // The top-level project, not the sub-project of the same name.
  EXPECT_NE(requests[3].body.find("<project_id xsi:type=\"xsd:integer\">2</project_id>"),
            std::string::npos);
  // The user list is asked for with 55, the id listed for "developer", not with 10 for "viewer".
  EXPECT_NE(requests[5].body.find("<access xsi:type=\"xsd:integer\">55</access>"),
            std::string::npos);
  const std::string& add = requests[8].body;
  // Names from the issue are turned into ids: "Ann" becomes user 7. SetUp sets neither priority
  // nor severity, and the ids expected are 30, listed as "normal", and 70, listed as "crash".
  for (const std::string want :
       {"<project xsi:type=\"ns1:ObjectRef\"><id xsi:type=\"xsd:integer\">2</id></project>",
        "<version xsi:type=\"xsd:string\">2.1</version>",
        "<handler xsi:type=\"ns1:AccountData\"><id xsi:type=\"xsd:integer\">7</id></handler>",
        "<priority xsi:type=\"ns1:ObjectRef\"><id xsi:type=\"xsd:integer\">30</id></priority>",
        "<severity xsi:type=\"ns1:ObjectRef\"><id xsi:type=\"xsd:integer\">70</id></severity>",
        "<summary xsi:type=\"xsd:string\">Crash in &lt;Search&gt; &amp; more</summary>",
        "<category xsi:type=\"xsd:string\">Crash &amp; hang</category>",
        "<os xsi:type=\"xsd:string\">Debian GNU/Linux 12</os>"}) {
    EXPECT_NE(add.find(want), std::string::npos) << want;
  }
  const std::string& attach = requests[9].body;
  // The attachment refers to issue 123, the id that the reply to mc_issue_add gave, so it can be
  // sent only after that call. Its type follows from the .png name and its content is Base64.
  for (const std::string& want :
       std::vector<std::string>{"<issue_id xsi:type=\"xsd:integer\">123</issue_id>",
                                "<name xsi:type=\"xsd:string\">screen.png</name>",
                                "<file_type xsi:type=\"xsd:string\">image/png</file_type>",
                                "<content xsi:type=\"xsd:base64Binary\">" +
                                    Base64EncodeStr("report text") + "</content>"}) {
    EXPECT_NE(attach.find(want), std::string::npos) << want;
  }
}

TEST_F(MantisTest, AFailingCallEndsTheFlowThere) {
  // Each entry gives the method that fails, its bad reply and the expected error text. A fault's
  // own text is wanted even with status 500, whereas HTML with 404 is told by its status and HTML
  // with a good status as "not a SOAP reply". "12x" is refused because an issue id must be a
  // number throughout.
  const FailingCall cases[] = {
      {"mc_version", TestReply::Text(Fault("Access denied"), 500), "Access denied"},
      {"mc_projects_get_user_accessible",
       TestReply::Text(Return("mc_projects_get_user_accessible", "")), "no project"},
      {"mc_enum_access_levels",
       TestReply::Cut(Return("mc_enum_access_levels", Item("55", "developer"))), ""},
      {"mc_enum_priorities", TestReply::Text("<html><body>Fatal error</body></html>"),
       "not a SOAP reply"},
      {"mc_issue_add", TestReply::Text("<html>Not Found</html>", 404), "HTTP status 404"},
      {"mc_issue_add", TestReply::Text(Return("mc_issue_add", "12x")), "no issue id in the reply"},
      {"mc_issue_attachment_add", TestReply::Close(), ""},
  };
  for (const auto& c : cases) ExpectTheFlowToEndAt(c);
}

}  // namespace
}  // namespace vt::crash
