/*
 * Walks the completed assistant forms in index order and sorts their named inputs into the
 * exception's header fields or report sections.
 */
#include "crash/capture/assistant_report.h"

#include "crash/core/qe_exception.h"

namespace vt::crash {

void PutAssistantIntoReport(const AssistantFormsAccess& assistant, TIQEException& e,
                            const AssistantOutputType& output_type) {
  for (int form = 0; form < assistant.FormCount(); ++form) {
    if (assistant.ModalResult(form) != 1) continue;
    for (const AssistantInput& item : assistant.Inputs(form)) {
      if (item.name.empty()) continue;
      if (item.kind == AssistantInput::Kind::kCheckBox) {
        e.GetBugReportHeaderFields().SetContents(item.name, item.checked ? u"yes" : u"no");
        continue;
      }
      // Blank text adds nothing, whereas an unchecked box above still writes "no".
      if (item.text.empty()) continue;
      const bool lines = item.text.find_first_of(u"\r\n") != std::u16string::npos;
      // One trailing line break is enough: "a\n" counts as multi-line. Without a callback, which
      // would throw if called empty, the text stays a header field.
      if (lines && output_type && output_type(form, item.name) == 1)
        e.BuildReportSections().SetContents(item.name, item.text);
      else
        e.GetBugReportHeaderFields().SetContents(item.name, item.text);
    }
  }
}

}  // namespace vt::crash
