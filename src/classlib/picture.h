// A picture holder (TPicture): one graphic of any registered format, loaded by content.
//
// Formats are registered with the bytes their files start with; PNG, JPEG and BMP are
// registered before the first lookup, so nothing depends on static initialisers surviving
// the link.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "classlib/graphic.h"
#include "classlib/persistent.h"

namespace vt::classlib {

class TBitmap;
class TPngImage;

struct TPictureFormat {
  std::string extension;    // "png"
  std::string description;  // "Portable Network Graphics"
  std::string signature;    // the first bytes of every such file
  std::function<std::unique_ptr<TGraphic>()> create;
};

// The format whose signature starts `header`; null when none does.
const TPictureFormat* FindPictureFormat(std::string_view header);

class TPicture : public TPersistent {
 public:
  std::string ClassName() const override { return "TPicture"; }

  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }
  // The graphic when it is of that class, else null.
  TPngImage* Png() const;
  TBitmap* Bitmap() const;
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  // The format is told by the data's first bytes, whatever the file is called. An unknown
  // format or bad data raises Error and keeps the current graphic.
  void LoadFromFile(const base::String& file_name);
  void LoadFromStream(base::Stream& stream);
  void SaveToFile(const base::String& file_name) const;  // nothing for an empty picture

  // From a TPicture or any TGraphic: a copy of its graphic (none for an empty picture).
  void Assign(const TPersistent* source) override;

 private:
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace vt::classlib
