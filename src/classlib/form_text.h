// The text of a form resource, parsed into a tree of objects. The format (UTF-8):
//
//   # A line whose first non-blank character is '#' is a comment.
//   object FrmMain: TFrmMain            <- an object: its name, a colon, its class
//     Caption = 'Vell Tarvik'           <- a property: name = value
//     Font.Style = [fsBold]             <- a property of a nested object (font, padding...)
//     FormSplit.Left = 352
//     OnShow = FormShow                 <- an event, bound to the root's method of that name
//     object btnOk: TVellPngButton      <- objects nest as the controls do on the form
//       ImgButton = 'main/ok.png'       <- an image: a PNG file under resources/skins/
//     end
//   end
//
// Values: 'strings' (a quote inside is written twice), integers (decimal, or hexadecimal after
// '$'), identifiers (True, False, clRed, alClient, component and method names) and sets
// ([fsBold, fsItalic], [] for none). Each property stands on a line of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "classlib/class_registry.h"
#include "classlib/error.h"

namespace vt::classlib {

struct TFormProperty {
  std::vector<std::string> path;  // "Font.Name" gives {"Font", "Name"}
  TPropValue value;
  int line = 0;
};

struct TFormObject {
  std::string name;
  std::string class_name;
  int line = 0;
  std::vector<TFormProperty> properties;
  std::vector<TFormObject> children;
};

// A resource that is not well formed; the message names the file and the line.
class FormResourceError : public Error {
 public:
  using Error::Error;
};

// Parses a whole resource holding one root object. `file` names it in error messages.
TFormObject ParseFormText(std::string_view text, const std::string& file);

}  // namespace vt::classlib
