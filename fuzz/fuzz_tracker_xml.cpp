// A tracker's reply read as the trackers read theirs: FogBugz-style lists and values by path,
// XML-RPC members and values, SOAP items, each value as text and as an integer.
#include <cstdint>
#include <string_view>

#include "crash/delivery/fogbugz.h"
#include "crash/delivery/tracker_xml.h"
#include "crash/delivery/win_http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt::crash;
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  size_t seen = FindXmlValue(xml, "<response>|<case>|<token>").size();
  for (const auto& value : FindXmlValues(xml, "<sArea>")) seen += value.size();
  for (const char* name : {"member", "value", "item", "ns1:mc_versionResponse"}) {
    for (std::string_view child : XmlChildren(xml, name)) {
      seen += XmlText(child).size();
      seen += XmlInteger(child).value_or(0) != 0;
      if (auto inner = XmlChild(child, "name")) seen += inner->size();
    }
  }
  seen += DecodeXmlEntities(xml).size();
  return seen > 8 * size + 64 ? 1 : 0;
}
