/*
 * Files a report in Mantis through a chain of SOAP calls over one TWinHttp. The Mantis class wraps
 * each call in an envelope and unwraps the reply, and CreateMantisIssue turns the report's names
 * into the server's ids, adds the issue and then attaches the files. The order matters: project
 * and access level ids are parameters of later queries, and attaching needs the id of the added
 * issue. A failed call ends the whole run.
 */
#include "crash/delivery/mantis.h"

#include <fstream>
#include <iterator>

#include "base/text.h"
#include "crash/core/base64.h"
#include "crash/delivery/mail_mime.h"
#include "crash/delivery/tracker_xml.h"

namespace vt::crash {
namespace {

using List = std::vector<std::u16string>;

// One typed element of a call.
std::string Typed(std::string_view name, std::string_view type, const std::string& value) {
  // The value goes in unescaped so that elements can be nested. Plain text must therefore pass
  // through XmlEscape first, as Str and Integer do.
  return "<" + std::string(name) + " xsi:type=\"" + std::string(type) + "\">" + value + "</" +
         std::string(name) + ">";
}
std::string Str(std::string_view name, const std::u16string& value) {
  return Typed(name, "xsd:string", XmlEscape(base::ToUtf8(value)));
}
std::string Integer(std::string_view name, const std::u16string& value) {
  return Typed(name, "xsd:integer", XmlEscape(base::ToUtf8(value)));
}
std::string Ref(std::string_view name, const std::u16string& id) {
  return Typed(name, "ns1:ObjectRef", Integer("id", id));
}

// Entries of a list reply: the text of `key` and of `value` in every top-level <item>.
struct Entries {
  // Parallel lists: keys[i] is the id that belongs to the name values[i].
  List keys, values;
};
Entries ItemsOf(std::string_view ret, std::string_view key, std::string_view value) {
  Entries out;
  for (std::string_view item : XmlChildren(ret, "item")) {
    auto k = XmlChild(item, key);
    auto v = XmlChild(item, value);
    // An item lacking either part is left out whole, which keeps both lists in step.
    if (!k || !v) continue;
    out.keys.push_back(base::FromUtf8(XmlText(*k)));
    out.values.push_back(base::FromUtf8(XmlText(*v)));
  }
  return out;
}

// Holds references only, so the connection and the report must outlive it. There is no login
// session: account and password travel with every call.
class Mantis {
 public:
  Mantis(TWinHttp& http, const TrackerCase& c) : http_(http), c_(c) {}

  // One call; the contents of the reply's <return>. A fault, a failed request or a reply
  // without <return> fails it.
  std::optional<std::string> Call(const std::string& method, const std::string& params) {
    // The method name and params are inserted as they are; params must already be well-formed,
    // escaped XML.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
        " xmlns:ns1=\"http://futureware.biz/mantisconnect\""
        " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
        " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
        " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<SOAP-ENV:Body><ns1:" +
        method + ">" + Str("username", c_.account) + Str("password", c_.password) + params +
        "</ns1:" + method + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    std::string reply;
    const bool sent = http_.PostXml(http_.Url() + "/api/soap/mantisconnect.php", body, {}, reply);
    // A fault comes with the status 500: its text is read from the failed reply.
    if (auto fault = XmlChild(reply, "faultstring")) {
      http_.SetLastError(0, XmlText(*fault));
      return std::nullopt;
    }
    if (!sent) return std::nullopt;
    auto ret = XmlChild(reply, "return");
    if (!ret) {
      http_.SetLastError(0, "not a SOAP reply");
      return std::nullopt;
    }
    // Returned as a string of its own because reply ends with this call.
    return std::string(*ret);
  }

  // The entries of a list reply from `method` with `params`.
  std::optional<Entries> List(const std::string& method, const std::string& params,
                              std::string_view key, std::string_view value) {
    auto ret = Call(method, params);
    if (!ret) return std::nullopt;
    return ItemsOf(*ret, key, value);
  }

  // The whole file is read into memory and sent as Base64 in a single request, so a large file
  // needs several times its size. A file that cannot be opened fails before any request is made.
  bool Attach(const std::u16string& issue, const FormFile& file) {
    std::ifstream in(file.path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::u16string name = base::FromUtf8(file.name);
    return Call("mc_issue_attachment_add",
                Integer("issue_id", issue) + Str("name", name) +
                    Str("file_type", MimeTypeOfFile(name)) +
                    Typed("content", "xsd:base64Binary", Base64EncodeStr(bytes)))
        .has_value();
  }

 private:
  TWinHttp& http_;
  const TrackerCase& c_;
};

// The entry for `value` (its name matched, case ignored) or, failing that, for `fallback`,
// else the first; nothing when the list is empty.
std::optional<std::u16string> IdOf(std::u16string value, const Entries& list,
                                   const std::u16string& fallback = {}) {
  // Without entries there is no id to give; callers either stop with an error or leave the
  // optional element out.
  if (list.keys.empty()) return std::nullopt;
  if (!MatchListValue(value, list.values, &list.keys) && !fallback.empty()) {
    value = fallback;
    MatchListValue(value, list.values, &list.keys);
  }
  return value;
}

// Matches on a copy, since MatchListValue changes its argument. No id list is passed, so the
// result stays a name, which is what the version and category elements carry.
std::u16string Matched(std::u16string value, const List& list) {
  MatchListValue(value, list);
  return value;
}

}  // namespace

// Returns false as well when the issue was added but a file could not be attached. The issue then
// remains on the server, and another call would add a second one.
bool CreateMantisIssue(TWinHttp& http, const TrackerCase& c) {
  Mantis m(http, c);
  // The version itself is not used; the call only shows early whether the SOAP interface answers.
  if (!m.Call("mc_version", "")) return false;
  auto projects = m.List("mc_projects_get_user_accessible", "", "id", "name");
  if (!projects) return false;
  auto project = IdOf(c.project, *projects);
  if (!project) {
    http.SetLastError(0, "no project");
    return false;
  }
  auto levels = m.List("mc_enum_access_levels", "", "id", "name");
  if (!levels) return false;
  // The id of this level is a parameter of the user query below, whose result supplies the
  // handler.
  const auto level = IdOf(u"developer", *levels);
  if (!level) {
    http.SetLastError(0, "no access levels");
    return false;
  }
  const std::string in_project = Integer("project_id", *project);
  auto categories = m.Call("mc_project_get_categories", in_project);
  if (!categories) return false;
  List category_names;
  // Category items hold their name directly as text, without id and name children, so ItemsOf does
  // not fit here.
  for (std::string_view item : XmlChildren(*categories, "item")) {
    category_names.push_back(base::FromUtf8(XmlText(item)));
  }
  auto versions = m.List("mc_project_get_versions", in_project, "id", "name");
  // Each query runs only if the one before it succeeded. Severities being present therefore proves
  // that versions, users and priorities are too, and the single check below covers every
  // dereference after it.
  auto users = versions ? m.List("mc_project_get_users", in_project + Integer("access", *level),
                                 "id", "name")
                        : std::nullopt;
  auto priorities = users ? m.List("mc_enum_priorities", "", "id", "name") : std::nullopt;
  auto severities = priorities ? m.List("mc_enum_severities", "", "id", "name") : std::nullopt;
  if (!severities) return false;
  std::string issue =
      Ref("project", *project) + Str("version", Matched(c.version, versions->values));
  // An empty user list leaves the handler out and still files the issue; priority and severity are
  // treated the same way.
  if (auto handler = IdOf(c.assign_to, *users)) {
    issue += Typed("handler", "ns1:AccountData", Integer("id", *handler));
  }
  if (auto priority = IdOf(u"normal", *priorities)) issue += Ref("priority", *priority);
  if (auto severity = IdOf(u"crash", *severities)) issue += Ref("severity", *severity);
  issue += Str("summary", c.title) + Str("category", Matched(c.area, category_names)) +
           Str("os", c.os) + Str("description", c.description);
  auto added = m.Call("mc_issue_add", Typed("issue", "ns1:IssueData", issue));
  if (!added) return false;
  // Only a positive number counts as an issue id, since every attachment below is addressed by it.
  auto id = XmlInteger(*added);
  if (!id || *id <= 0) {
    http.SetLastError(0, "no issue id in the reply");
    return false;
  }
  const std::u16string issue_id = base::FromUtf8(std::to_string(*id));
  for (const auto& file : c.files) {
    // Stops at the first failure; files attached before it stay with the issue.
    if (!m.Attach(issue_id, file)) return false;
  }
  return true;
}

}  // namespace vt::crash
