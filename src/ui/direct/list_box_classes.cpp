// The list box and the scroll-bar skin as form resources name them.
#include "classlib/class_registry.h"
#include "classlib/image_list.h"
#include "classlib/property_setters.h"
#include "ui/direct/list_box_control.h"
#include "ui/direct/scroll_bar_res.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct {

namespace prop = classlib::prop;

namespace {

// A reference held in a plain field, resolved once every component of the form exists.
template <class T, class C>
classlib::TPropSetter RefField(C* T::*field) {
  // The setter works in two steps. While the property is read it only checks the kind of value and
  // notes the name; the fixup looks the component up later, so a form may name a component that is
  // defined further down.
  return [field](classlib::TPersistent& o, const classlib::TPropValue& v,
                 classlib::TLoadContext& context) {
    // The fixup keeps this reference, so the object must still exist when the fixups run.
    T& target = classlib::PropertyTarget<T>(o);
    if (v.kind != classlib::TPropValue::Kind::kIdent)
      throw classlib::PropertyError("expects the name of a component");
    classlib::TComponent* root = &context.Root();
    base::String name = v.text;
    // The name is captured as a copy, because the property value belongs to the caller and need
    // not outlive this call. The root is captured as a pointer and must stay alive.
    context.AddFixup([&target, field, root, name] {
      // The root is compared by name first, so a property can also refer to the form itself.
      auto* found = base::SameText(root->Name(), name) ? root : root->FindComponent(name);
      // The cast gives null both for a name that was not found and for a component of another
      // class, so one error covers the two cases.
      C* c = dynamic_cast<C*>(found);
      if (!c)
        throw classlib::PropertyError("no fitting component is named " + classlib::UTF8(name));
      // The field only points at the component and does not own it. The list box clears such
      // fields in its Notification when the component is removed.
      target.*field = c;
    });
  };
}

void RegisterScrollBarRes() {
  using R = TVellScrollBarRes;
  // The strings are the names that form resources use, so changing one, odd spelling included,
  // breaks the forms that hold it. Images go through their setters, while the counts and switches
  // are written straight into the members.
  classlib::RegisterClass("TVellScrollBarRes", "TComponent", classlib::FactoryOf<R>())
      .Property("ImgBack", prop::PngAssign(&R::SetImgBack))
      .Property("ImgSlider", prop::PngAssign(&R::SetImgSlider))
      .Property("ImgBtnLT", prop::PngAssign(&R::SetImgBtnLT))
      .Property("ImgBtnRB", prop::PngAssign(&R::SetImgBtnRB))
      .Property("ImgCenter", prop::PngAssign(&R::SetImgCenter))
      .Object("SliderSplit", prop::Object(&R::SliderSplit))
      .Property("SliderStateCount", prop::Field(&R::SliderStateCount))
      .Property("BtnoffSet", prop::Field(&R::BtnoffSet))
      .Property("BtnStateCount", prop::Field(&R::BtnStateCount))
      .Property("BackStateCount", prop::Field(&R::BackStateCount))
      .Property("CenterStateCount", prop::Field(&R::CenterStateCount))
      .Property("ShowButton", prop::Field(&R::ShowButton))
      .Property("JoinButton", prop::Field(&R::JoinButton))
      .Property("BackUseThree", prop::Field(&R::BackUseThree));
}

void RegisterListBoxImages(classlib::TClassInfo& c) {
  using L = TVellDirectListBox;
  // These entries join the class entry passed in. The split and the font are registered as
  // objects, reached through their getters, so their own properties are set in place.
  c.Property("ImgBack", prop::PngAssign(&L::SetImgBack))
      .Property("Imgitem", prop::PngAssign(&L::SetImgitem))
      .Property("ImgCheck", prop::PngAssign(&L::SetImgCheck))
      .Property("ImgSelBox", prop::PngAssign(&L::SetImgSelBox))
      .Property("ImgHeader", prop::PngAssign(&L::SetImgHeader))
      .Property("ImgHeaderSplit", prop::PngAssign(&L::SetImgHeaderSplit))
      .Property("ImgHeaderArrow", prop::PngAssign(&L::SetImgHeaderArrow))
      .Object("itemsplit", prop::Object(&L::itemsplit))
      .Object("HeaderFont", prop::Object(&L::HeaderFont));
}

void RegisterListBox() {
  using L = TVellDirectListBox;
  // Int and Bool entries call setters that lay out the header or cut frames again, while Field
  // entries just store. ItemStateCount and CheckStateCount can be plain fields because Loaded
  // reads them when it cuts the skins, so their order in the form does not matter.
  auto& c = classlib::RegisterClass("TVellDirectListBox", "TVellDirectParentControl",
                                    classlib::FactoryOf<L>())
                .Property("MultiSelect", prop::Field(&L::MultiSelect))
                .Property("FontColorNormal", prop::ColorField(&L::FontColorNormal))
                .Property("FontColorOver", prop::ColorField(&L::FontColorOver))
                .Property("FontColorDown", prop::ColorField(&L::FontColorDown))
                .Property("FontColorDisable", prop::ColorField(&L::FontColorDisable))
                .Property("BorderColor", prop::ColorField(&L::BorderColor))
                .Property("ItemStateCount", prop::Field(&L::ItemStateCount))
                .Property("CheckStateCount", prop::Field(&L::CheckStateCount))
                .Property("ShowCheckBox", prop::Field(&L::ShowCheckBox))
                .Property("Itemheight", prop::Int(&L::SetItemheight))
                .Property("ItemLeftFix", prop::Field(&L::ItemLeftFix))
                .Property("MarginCheckBox", prop::Field(&L::MarginCheckBox))
                .Property("MarginImageList", prop::Field(&L::MarginImageList))
                .Property("MarginText", prop::Field(&L::MarginText))
                .Property("HotTrack", prop::Field(&L::HotTrack))
                .Property("HaveHeader", prop::Bool(&L::SetHaveHeader))
                .Property("HeaderHeight", prop::Int(&L::SetHeaderHeight))
                .Property("HeaderSplitWidth", prop::Field(&L::HeaderSplitWidth))
                .Property("HeaderStateCount", prop::Int(&L::SetHeaderStateCount))
                .Property("HeaderSplitStateCount", prop::Int(&L::SetHeaderSplitStateCount))
                .Property("SupportRightSelect", prop::Field(&L::SupportRightSelect))
                .Property("Imagelist", RefField(&L::Imagelist))
                .Property("HeadImglist", RefField(&L::HeadImglist))
                .Property("VerScrollRes", RefField(&L::VerScrollRes))
                .Property("HorScrollRes", RefField(&L::HorScrollRes))
                .Property("PopupMenu", RefField(&L::PopupMenu));
  RegisterListBoxImages(c);
}

}  // namespace

// Must run before a form that names either class is loaded. A list box gets its scroll bars only
// through a TVellScrollBarRes, so the two are registered together.
void RegisterListBoxClasses() {
  RegisterScrollBarRes();
  RegisterListBox();
}

}  // namespace vt::direct
