/*
 * Files one bug over XML-RPC in a fixed order: probe the server, read its products and field
 * values, pick legal values for the report, create the bug, then upload the files under its id.
 * Requests are built as nested strings by the small writers at the top, and replies are taken
 * apart by readers that hand back views into the reply text, so the string returned by Call must
 * outlive what is read from it. The report's login and password go into each call, so there is no
 * session to open or close. Failures come back as an empty optional or false, with the reason left
 * in the HTTP object where one is known.
 */
#include "crash/delivery/bugzilla.h"

#include <fstream>
#include <iterator>

#include "base/text.h"
#include "crash/core/base64.h"
#include "crash/delivery/mail_mime.h"
#include "crash/delivery/tracker_xml.h"

namespace vt::crash {
namespace {

using List = std::vector<std::u16string>;

// An XML-RPC value as written into a call.
std::string String(const std::u16string& s) {
  return "<string>" + XmlEscape(base::ToUtf8(s)) + "</string>";
}
std::string Int(long long n) {
  return "<int>" + std::to_string(n) + "</int>";
}
std::string Array(const std::vector<std::string>& values) {
  std::string out = "<array><data>";
  // An XML-RPC array holds its items as separate value elements, so an already typed string such
  // as "<int>7</int>" gets one more wrapper here.
  for (const auto& v : values) out += "<value>" + v + "</value>";
  return out + "</data></array>";
}
std::string Member(std::string_view name, const std::string& value) {
  // Neither argument is escaped: `value` must be finished markup from String, Int or Array, and
  // `name` plain text without XML specials.
  return "<member><name>" + std::string(name) + "</name><value>" + value + "</value></member>";
}

// The contents of the <value> of the struct member `name`, nothing when there is none.
std::optional<std::string_view> MemberValue(std::string_view strukt, std::string_view name) {
  // When the text holds no struct element, it is itself searched for members.
  auto inner = XmlChild(strukt, "struct");
  for (std::string_view member : XmlChildren(inner ? *inner : strukt, "member")) {
    auto n = XmlChild(member, "name");
    if (n && XmlText(*n) == name) return XmlChild(member, "value");
  }
  return std::nullopt;
}
// The <value>s of an array value.
std::vector<std::string_view> ArrayItems(std::optional<std::string_view> value) {
  // An absent value gives an empty list, so a lookup by MemberValue can be passed straight in and
  // a missing member reads as no items.
  if (!value) return {};
  auto data = XmlChild(*value, "data");
  return data ? XmlChildren(*data, "value") : std::vector<std::string_view>{};
}
// A string value: a <string> element or bare text.
std::u16string StringOf(std::string_view value) {
  // XML-RPC lets a value without a type element stand for a string, hence the fall back to the
  // value's own text.
  auto s = XmlChild(value, "string");
  return base::FromUtf8(XmlText(s ? *s : value));
}
std::optional<long long> IntOf(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  auto n = XmlChild(*value, "int");
  // "i4" is the other XML-RPC spelling of the same integer type, and servers may send either.
  if (!n) n = XmlChild(*value, "i4");
  return n ? XmlInteger(*n) : std::nullopt;
}
// The "name" member of every struct in an array value.
List NamesOf(std::optional<std::string_view> array) {
  List out;
  for (std::string_view item : ArrayItems(array)) {
    if (auto name = MemberValue(item, "name")) out.push_back(StringOf(*name));
  }
  return out;
}

// The names are kept in the server's spelling, because they are what the report's values are
// matched against and what is sent back.
struct Product {
  std::u16string name;
  List components, versions;
};

// Holds references to the connection and the report, so both must outlive it.
class Bugzilla {
 public:
  Bugzilla(TWinHttp& http, const TrackerCase& c) : http_(http), c_(c) {}

  // One call; the struct of the reply's first parameter. A fault, a failed request or a reply
  // that is not a method response fails it.
  std::optional<std::string> Call(std::string_view method, const std::string& members) {
    // `members` must be a run of finished Member strings or empty; the two login members are added
    // behind it in the same struct.
    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><methodCall><methodName>" +
                             std::string(method) + "</methodName><params><param><value><struct>" +
                             members + Member("Bugzilla_login", String(c_.account)) +
                             Member("Bugzilla_password", String(c_.password)) +
                             "</struct></value></param></params></methodCall>";
    std::string reply;
    const bool sent = http_.PostXml(http_.Url() + "/xmlrpc.cgi", body, {}, reply);
    // The reply is parsed before `sent` is looked at, so that a fault delivered with a failed
    // request is reported by its own text.
    auto response = XmlChild(reply, "methodResponse");
    if (response) {
      if (auto fault = XmlChild(*response, "fault")) {
        auto text = MemberValue(*fault, "faultString");
        http_.SetLastError(0, text ? base::ToUtf8(StringOf(*text)) : "fault");
        return std::nullopt;
      }
    }
    if (!sent || !response) {
      // A failed request keeps the error the HTTP object already holds; only a reply of the wrong
      // shape gets this one.
      if (sent) http_.SetLastError(0, "not an XML-RPC reply");
      return std::nullopt;
    }
    auto params = XmlChild(*response, "params");
    auto param = params ? XmlChild(*params, "param") : std::nullopt;
    auto value = param ? XmlChild(*param, "value") : std::nullopt;
    if (!value) {
      http_.SetLastError(0, "not an XML-RPC reply");
      return std::nullopt;
    }
    // Copied out, since `value` points into `reply`, which ends with this call.
    return std::string(*value);
  }

  // Takes two calls, as the first yields only ids and the second the details for them. An empty
  // optional means a call failed, an empty vector that no product could be read.
  std::optional<std::vector<Product>> Products() {
    auto enterable = Call("Product.get_enterable_products", "");
    if (!enterable) return std::nullopt;
    std::vector<std::string> ids;
    for (std::string_view v : ArrayItems(MemberValue(*enterable, "ids"))) {
      if (auto id = IntOf(v)) ids.push_back(Int(*id));
    }
    auto got = Call("Product.get", Member("ids", Array(ids)));
    if (!got) return std::nullopt;
    std::vector<Product> out;
    for (std::string_view item : ArrayItems(MemberValue(*got, "products"))) {
      auto name = MemberValue(item, "name");
      if (!name) continue;
      out.push_back({StringOf(*name), NamesOf(MemberValue(item, "components")),
                     NamesOf(MemberValue(item, "versions"))});
    }
    return out;
  }

  // The legal values of each of `names` (the first that the server knows) from Bug.fields.
  std::optional<std::vector<List>> FieldValues(
      const std::vector<std::vector<std::u16string>>& names) {
    auto got = Call("Bug.fields", "");
    if (!got) return std::nullopt;
    std::vector<List> out(names.size());
    // Position in names[i] of the spelling that filled out[i]; SIZE_MAX while none has. A field
    // that is never found leaves an empty list and is no failure.
    std::vector<size_t> rank(names.size(), SIZE_MAX);
    for (std::string_view field : ArrayItems(MemberValue(*got, "fields"))) {
      auto name = MemberValue(field, "name");
      if (!name) continue;
      const std::u16string n = StringOf(*name);
      for (size_t i = 0; i < names.size(); ++i) {
        // Only spellings better than the one held are tried, so the order of the reply does not
        // matter. For {bug_severity, severity}, a "severity" seen first fills the list with rank 1
        // and a later "bug_severity" replaces it with rank 0; the other way round, the loop no
        // longer runs for "severity".
        for (size_t r = 0; r < names[i].size() && r < rank[i]; ++r) {
          if (names[i][r] == n) {
            out[i] = NamesOf(MemberValue(field, "values"));
            rank[i] = r;
          }
        }
      }
    }
    return out;
  }

  // Reads the whole file into memory and sends it base64 encoded in one call, the file's name
  // serving as its summary too. A file that cannot be opened fails before anything is sent.
  bool Attach(long long id, const FormFile& file) {
    std::ifstream in(file.path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::u16string name = base::FromUtf8(file.name);
    const std::string members =
        Member("exclude_fields", Array({})) + Member("ids", Array({Int(id)})) +
        Member("file_name", String(name)) + Member("summary", String(name)) +
        Member("content_type", String(MimeTypeOfFile(name))) +
        Member("data", "<base64>" + Base64EncodeStr(bytes) + "</base64>");
    return Call("Bug.add_attachment", members).has_value();
  }

 private:
  TWinHttp& http_;
  const TrackerCase& c_;
};

// `value` matched in `list`; when it is not there, `fallback` is tried before the first entry.
std::u16string Matched(std::u16string value, const List& list,
                       const std::u16string& fallback = {}) {
  // MatchListValue rewrites `value` in place, which is why it is taken by copy and the report
  // stays unchanged. An operating system missing from the list becomes "other" and is matched
  // again.
  if (!MatchListValue(value, list) && !fallback.empty()) {
    value = fallback;
    MatchListValue(value, list);
  }
  return value;
}

}  // namespace

bool CreateBugzillaBug(TWinHttp& http, const TrackerCase& c) {
  Bugzilla b(http, c);
  // Only success counts here; the version itself is not used. A server that does not answer stops
  // the work before the longer queries.
  if (!b.Call("Bugzilla.version", "")) return false;
  auto products = b.Products();
  if (!products || products->empty()) return false;
  List names;
  for (const auto& p : *products) names.push_back(p.name);
  std::u16string product_name = Matched(c.project, names);
  // The first product stands in unless a name equals the matched one, which needs the list to be
  // non-empty as checked above.
  const Product* product = &products->front();
  for (const auto& p : *products) {
    if (p.name == product_name) product = &p;
  }
  // The order fixes the indexes used below: 0 priority, 1 severity, 2 operating system, 3
  // platform.
  auto fields = b.FieldValues(
      {{u"priority"}, {u"bug_severity", u"severity"}, {u"op_sys"}, {u"rep_platform", u"platform"}});
  if (!fields) return false;
  // The tracker's area names the component.
  const std::u16string component = Matched(c.area, product->components);
  // Components and versions come from the chosen product, so the product must be settled before
  // these are matched.
  std::string members = Member("product", String(product->name)) +
                        Member("component", String(component)) +
                        Member("summary", String(c.title)) +
                        Member("version", String(Matched(c.version, product->versions))) +
                        Member("description", String(c.description)) +
                        Member("op_sys", String(Matched(c.os, (*fields)[2], u"other"))) +
                        Member("alias", String(c.callstack_crc)) +
                        Member("priority", String(Matched(u"P2", (*fields)[0]))) +
                        Member("severity", String(Matched(u"normal", (*fields)[1]))) +
                        Member("platform", String(Matched(u"PC", (*fields)[3]))) +
                        Member("assigned_to", String(c.assign_to));
  auto created = b.Call("Bug.create", members);
  if (!created) return false;
  auto id = IntOf(MemberValue(*created, "id"));
  // The create call has succeeded by now, so a false from here on, or from a failed attachment
  // below, can leave a bug on the server.
  if (!id) {
    http.SetLastError(0, "no bug id in the reply");
    return false;
  }
  for (const auto& file : c.files) {
    // The first failure ends the upload; files attached before it stay with the bug.
    if (!b.Attach(*id, file)) return false;
  }
  return true;
}

}  // namespace vt::crash
