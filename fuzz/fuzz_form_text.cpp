// A form resource text loaded into a form, with the class library's classes and a panel and a
// button registered beside them, on the in-memory window system. Every skin it names is a small
// PNG, so image properties load.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/dispatcher.h"
#include "base/stream.h"
#include "classlib/application.h"
#include "classlib/class_registry.h"
#include "classlib/form.h"
#include "classlib/form_loader.h"
#include "classlib/graphic_control.h"
#include "classlib/png_image.h"
#include "classlib/resources.h"
#include "platform/win/headless/headless_backend.h"

namespace {

using namespace vt::classlib;

class TFrmFuzz : public TForm {
 public:
  explicit TFrmFuzz(TComponent* owner) : TForm(owner) {
    for (const char* name : {"FormCreate", "FormShow", "btnGoClick", "tmr1Timer"})
      PublishMethod<TNotifyEvent>(name, [](TObject*) {});
  }
  std::string ClassName() const override { return "TFrmFuzz"; }
};

class TFuzzPanel : public TCustomControl {
 public:
  explicit TFuzzPanel(TComponent* owner) : TCustomControl(owner) {}
  std::string ClassName() const override { return "TFuzzPanel"; }
};

class TFuzzButton : public TGraphicControl {
 public:
  explicit TFuzzButton(TComponent* owner) : TGraphicControl(owner) {}
  std::string ClassName() const override { return "TFuzzButton"; }
};

class SkinsOfOnePicture : public TResourceSource {
 public:
  SkinsOfOnePicture() {
    auto png = TPngImage::CreateBlank(COLOR_RGBALPHA, 8, 6, 2);
    vt::base::MemoryStream stream;
    png->SaveToStream(stream);
    png_ = std::string(stream.Bytes());
  }
  std::optional<std::string> Read(const std::string& path) const override {
    if (path.starts_with("skins/")) return png_;
    return std::nullopt;
  }

 private:
  std::string png_;
};

struct World {
  World() {
    vt::win::HeadlessBackend::Install();
    app = new TApplication;
    RegisterClass("TFrmFuzz", "TForm");
    RegisterClass("TFuzzPanel", "TCustomControl", FactoryOf<TFuzzPanel>());
    RegisterClass("TFuzzButton", "TGraphicControl", FactoryOf<TFuzzButton>());
  }
  TApplication* app;
  SkinsOfOnePicture skins;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  auto* form = new TFrmFuzz(world.app);
  try {
    ReadComponentText(*form, std::string_view(reinterpret_cast<const char*>(data), size),
                      "fuzz.form", world.skins);
  } catch (const FormResourceError&) {
    // What the program reports for a bad form resource.
  }
  delete form;
  vt::base::Dispatcher::Main().ProcessMessages();
  return 0;
}
