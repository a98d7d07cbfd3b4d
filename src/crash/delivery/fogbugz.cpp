/*
 * Files one case with a FogBugz-style tracker. The address of its script is read from api.xml, a
 * first session fetches the lists of projects, areas, categories and people, and a second one
 * posts the case with values matched against them. Tracker carries the script path and the session
 * token between calls, so a Logon must come before any List. The tracker's answers are searched as
 * text for the few elements needed.
 */
#include "crash/delivery/fogbugz.h"

#include "base/text.h"
#include "crash/delivery/mail_address.h"
#include "crash/delivery/tracker_xml.h"

namespace vt::crash {
namespace {

using Params = std::vector<std::pair<std::string, std::u16string>>;

// Set up with the script path and no token; Logon fills the token that List, Logoff and the final
// form send.
struct Tracker {
  TWinHttp& http;
  std::string script;
  std::string token;

  // One API call; the content of <response>, nothing on a failure or an <error>.
  bool Call(const std::string& command, const Params& params, std::string& response) {
    std::string path = http.Url() + script + "?cmd=" + command;
    for (const auto& [name, value] : params) {
      // Values go out as UTF-8 with everything but letters, digits, "." and "@" escaped, so a "&"
      // in a password becomes "%26" and cannot end the parameter. Names are written as they are.
      path += "&" + name + "=" + EscapeBytes(base::ToUtf8(value), MailtoEscapes(), '%');
    }
    std::string reply;
    // An error element anywhere in the reply fails the call and leaves `response` untouched.
    if (!http.Get(path, reply) || reply.find("<error") != std::string::npos) return false;
    response = FindXmlValue(reply, "<response>");
    return true;
  }
  bool Logon(const TrackerCase& c) {
    std::string response;
    if (!Call("logon", {{"email", c.account}, {"password", c.password}}, response)) return false;
    token = FindXmlValue(response, "<token>");
    // A reply without a token counts as a failed logon, since the later calls depend on one.
    return !token.empty();
  }
  void Logoff() {
    std::string ignored;
    Call("logoff", {{"token", base::FromUtf8(token)}}, ignored);
  }
  std::vector<std::u16string> List(const std::string& command, const char* tag,
                                   std::vector<std::u16string>* owners = nullptr) {
    std::string response;
    std::vector<std::u16string> out;
    // A failed call and an empty list look the same to the caller.
    if (!Call(command, {{"fWrite", u"1"}, {"token", base::FromUtf8(token)}}, response)) return out;
    for (const auto& v : FindXmlValues(response, tag)) out.push_back(base::FromUtf8(v));
    // Collects the project named beside each entry from the same reply. owners[i] belongs to
    // out[i] as long as every entry carries both elements.
    if (owners) {
      for (const auto& v : FindXmlValues(response, "<sProject>"))
        owners->push_back(base::FromUtf8(v));
    }
    return out;
  }
};

std::vector<std::u16string> AreasOf(const std::vector<std::u16string>& areas,
                                    const std::vector<std::u16string>& owners,
                                    const std::u16string& project) {
  std::vector<std::u16string> out;
  // Walks the two lists in step and stops at the shorter one, so uneven lists are not read past
  // their end.
  for (size_t i = 0; i < areas.size() && i < owners.size(); ++i) {
    if (owners[i] == project) out.push_back(areas[i]);
  }
  return out;
}

}  // namespace

std::vector<std::string> FindXmlValues(std::string_view xml, std::string_view tag) {
  std::string_view name = tag;
  // The brackets are optional: "<url>" and "url" find the same elements.
  if (name.starts_with('<')) name.remove_prefix(1);
  if (name.ends_with('>')) name.remove_suffix(1);
  std::vector<std::string> out;
  for (std::string_view contents : XmlChildren(xml, name)) out.push_back(XmlRawText(contents));
  return out;
}

bool CreateFogBugzCase(TWinHttp& http, const TrackerCase& c) {
  std::string api;
  if (!http.Get(http.Url() + "/api.xml", api)) return false;
  const std::string url = FindXmlValue(api, "<url>");
  if (url.empty()) return false;
  // Drops the last character of the address, a "?" in this API, because Call adds its own:
  // "api.php?" becomes "/api.php". The check for empty above keeps the subtraction from wrapping.
  Tracker t{http, "/" + url.substr(0, url.size() - 1), {}};
  if (!t.Logon(c)) return false;
  std::vector<std::u16string> owners;
  const auto projects = t.List("listProjects", "<sProject>");
  const auto areas = t.List("listAreas", "<sArea>", &owners);
  const auto categories = t.List("listCategories", "<sCategory>");
  const auto people = t.List("listPeople", "<sFullName>");
  t.Logoff();
  // Only a missing project list stops the filing. The new logon replaces the token that Logoff
  // gave up.
  if (projects.empty() || !t.Logon(c)) return false;
  std::u16string project = c.project, area = c.area, category = u"bug", person = c.assign_to;
  MatchListValue(project, projects);
  // Needs the project already in the tracker's spelling, since areas are picked by exact
  // comparison with it.
  const auto project_areas = AreasOf(areas, owners, project);
  if (!MatchListValue(area, project_areas)) {
    // MatchListValue may have changed `area` while failing, so the fallback is set outright before
    // matching again.
    area = u"not spam";
    MatchListValue(area, project_areas);
  }
  MatchListValue(category, categories);
  MatchListValue(person, people);
  std::vector<std::pair<std::u16string, std::u16string>> fields = {
      {u"cmd", u"new"},
      {u"token", base::FromUtf8(t.token)},
      {u"sTitle", c.title},
      {u"sEvent", c.description},
      {u"sProject", project},
      {u"sArea", area},
      {u"sCategory", category},
      {u"sPersonAssignedTo", person},
      {u"sVersion", c.version},
      {u"sComputer", c.computer},
      {u"sCustomerEmail", c.sender},
      {u"ixMailbox", u"0"},
      {u"sScoutDescription", c.callstack_crc},
      {u"nFileCount", base::FromUtf8(std::to_string(c.files.size()))}};
  std::vector<FormFile> files = c.files;
  // The form fields are numbered from 1 and agree with nFileCount: two files go as "File1" and
  // "File2" with a count of 2. The list is a copy because the report is const.
  for (size_t i = 0; i < files.size(); ++i) files[i].field = "File" + std::to_string(i + 1);
  std::string reply;
  // A completed upload is not enough; the reply must also show the new case.
  const bool ok = http.PostForm(http.Url() + t.script, c.sender, fields, files, reply) &&
                  reply.find("<case ixBug=") != std::string::npos;
  // Comes before the return so the session is closed whether or not the case was accepted.
  t.Logoff();
  return ok;
}

}  // namespace vt::crash
