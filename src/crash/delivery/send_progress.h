// The progress of a send, as the delivery code drives it: a list of weighted areas, one
// current, and a position within it. The window that shows it is the presentation's;
// NullProgressAlert shows nothing.
#pragma once

#include <string>

namespace vt::crash {

class IProgressAlert {
 public:
  virtual ~IProgressAlert() = default;
  virtual void RemoveAllAreas() = 0;
  virtual void AppendArea(const std::u16string& text, int weight) = 0;
  virtual void NextArea() = 0;
  virtual void SelectArea(int index) = 0;
  // Position within the current area, 0 to 1000.
  virtual void MoveTo(int position) = 0;
  virtual void Dismiss() = 0;
};

class NullProgressAlert : public IProgressAlert {
 public:
  void RemoveAllAreas() override {}
  void AppendArea(const std::u16string&, int) override {}
  void NextArea() override {}
  void SelectArea(int) override {}
  void MoveTo(int) override {}
  void Dismiss() override {}
};

// The area texts of a send, from the settings PrepAttMsg, MxLookMsg, ConnMsg, SendMailMsg,
// SendAttMsg and SendFinalMsg.
struct SendProgressTexts {
  std::u16string prepare, mx_lookup, connect, send_mail, send_attachment, finish;
};

}  // namespace vt::crash
