/*
 * Builds a component tree from form text: the text is parsed into TFormObject nodes, and a Loader
 * walks them, creating, naming, parenting and filling in each component. Properties are set
 * through the class registry, so a class must be registered to appear in a resource. Work that has
 * to wait for the whole tree is queued with AddFixup and run before the components hear Loaded.
 * where_ follows the walk so that an error can name the file, line, component and property.
 */
#include "classlib/form_loader.h"

#include <functional>
#include <vector>

#include "classlib/control.h"
#include "classlib/win_control.h"

namespace vt::classlib {

namespace {

// Gives the dotted form used in messages: "Font" and "Size" become "Font.Size".
std::string JoinPath(const std::vector<std::string>& path) {
  std::string out;
  for (const std::string& p : path) out += (out.empty() ? "" : ".") + p;
  return out;
}

// Serves one load: loaded_ and fixups_ are not cleared afterwards. It keeps references to the root
// and the source, which must outlive it.
class Loader : public TLoadContext {
 public:
  Loader(TComponent& root, const std::string& file, const TResourceSource& source)
      : root_(root), file_(file), source_(source) {}

  TComponent& Root() override { return root_; }

  std::string ReadSkin(const std::string& path) override {
    auto bytes = source_.Read("skins/" + path);
    if (!bytes) throw PropertyError("no skin file resources/skins/" + path);
    return std::move(*bytes);
  }

  void AddFixup(std::function<void()> fixup) override {
    // The current place is stored too, as a fixup runs when where_ has long moved on.
    fixups_.push_back(Fixup{std::move(fixup), where_});
  }

  // The order matters. Fixups run once the whole tree exists, so they can reach components that
  // come later in the text. Loaded follows in creation order, the root first, when every property
  // and fixup is done. If anything throws, Loaded is not called on what was built so far.
  void Load(const TFormObject& top) {
    if (!base::SameText(top.class_name, root_.ClassName()))
      Fail(top.line, "the resource describes a " + top.class_name + ", not a " + root_.ClassName());
    Begin(root_);
    SetRootName(top);
    SetProperties(root_, top);
    for (const TFormObject& child : top.children) Create(child, root_);
    for (const Fixup& f : fixups_) {
      where_ = f.where;
      Guard(f.where.line, [&] { f.run(); });
    }
    for (TComponent* c : loaded_) c->Loaded();
  }

 private:
  struct Where {
    int line = 0;
    std::string component;
    std::string property;
  };
  struct Fixup {
    std::function<void()> run;
    Where where;
  };

  // Puts the place before the message, as in "a.txt:12: component Edit1 (TEdit), property
  // Font.Size: ...". Before where_ is set, just the file and line appear.
  [[noreturn]] void Fail(int line, const std::string& what) const {
    std::string text = file_ + ":" + std::to_string(line) + ": ";
    if (!where_.component.empty()) text += "component " + where_.component;
    if (!where_.property.empty()) text += ", property " + where_.property;
    if (!where_.component.empty()) text += ": ";
    throw FormResourceError(text + what);
  }

  template <class Fn>
  void Guard(int line, Fn fn) {
    try {
      fn();
    } catch (const FormResourceError&) {
      // Already carries its place; passing it through Fail would add a second one.
      throw;
    } catch (const std::exception& e) {
      Fail(line, e.what());
    }
  }

  void Begin(TComponent& c) {
    c.BeginLoading();
    loaded_.push_back(&c);
  }

  void SetName(TComponent& c, const TFormObject& obj) {
    where_ = Where{obj.line, obj.name + " (" + obj.class_name + ")", ""};
    Guard(obj.line, [&] { c.SetName(base::FromLatin1(obj.name)); });
  }

  // A second form of the same class under one owner gets the name with _1, _2... appended,
  // so that a window can be made again while the first one still exists.
  void SetRootName(const TFormObject& obj) {
    base::String name = base::FromLatin1(obj.name);
    TComponent* owner = root_.Owner();
    auto taken = [&](const base::String& n) {
      TComponent* other = owner ? owner->FindComponent(n) : nullptr;
      return other && other != &root_;
    };
    // If Main and Main_1 are taken, the root becomes Main_2. The root itself does not count as a
    // holder of the name.
    for (int i = 1; taken(name); ++i) name = base::FromLatin1(obj.name) + u"_" + base::IntToStr(i);
    where_ = Where{obj.line, obj.name + " (" + obj.class_name + ")", ""};
    Guard(obj.line, [&] { root_.SetName(name); });
  }

  // Creates one component and then, recursively, its children. The owner is the root at any depth,
  // while `parent` follows the nesting and matters only for controls, which need a TWinControl
  // there.
  void Create(const TFormObject& obj, TComponent& parent) {
    where_ = Where{obj.line, obj.name + " (" + obj.class_name + ")", ""};
    const TClassInfo* info = FindClass(obj.class_name);
    if (!info) Fail(obj.line, "class " + obj.class_name + " is not registered");
    if (!info->CanCreate()) Fail(obj.line, "class " + obj.class_name + " cannot be created");
    TComponent* c = nullptr;
    Guard(obj.line, [&] { c = info->Create(&root_); });
    Begin(*c);
    SetName(*c, obj);
    if (auto* control = dynamic_cast<TControl*>(c)) {
      auto* host = dynamic_cast<TWinControl*>(&parent);
      if (!host) Fail(obj.line, "a control cannot stand on a " + parent.ClassName());
      Guard(obj.line, [&] { control->SetParent(host); });
    }
    SetProperties(*c, obj);
    for (const TFormObject& child : obj.children) Create(child, *c);
  }

  void SetProperties(TComponent& c, const TFormObject& obj) {
    for (const TFormProperty& p : obj.properties) {
      where_ = Where{p.line, obj.name + " (" + obj.class_name + ")", JoinPath(p.path)};
      Guard(p.line, [&] { SetProperty(c, p); });
    }
  }

  // Walks the dotted path, looking up the class of the object reached at each step. For Font.Size,
  // the first step fetches the component's font object and the last sets Size on it. Errors are
  // thrown without a place, which the Guard in SetProperties adds.
  void SetProperty(TComponent& c, const TFormProperty& p) {
    TPersistent* target = &c;
    for (size_t i = 0; i < p.path.size(); ++i) {
      const TClassInfo* info = FindClass(target->ClassName());
      if (!info) throw PropertyError("class " + target->ClassName() + " is not registered");
      const TPropInfo* prop = info->FindProperty(p.path[i]);
      if (!prop) throw PropertyError(target->ClassName() + " has no property " + p.path[i]);
      bool last = i + 1 == p.path.size();
      if (last) {
        if (!prop->set) throw PropertyError("an object property takes no value of its own");
        prop->set(*target, p.value, *this);
        return;
      }
      // Only a property that yields an object can stand before a dot.
      if (!prop->object) throw PropertyError(p.path[i] + " holds no properties of its own");
      target = prop->object(*target);
      if (!target) throw PropertyError(p.path[i] + " is not set");
    }
  }

  TComponent& root_;
  std::string file_;
  const TResourceSource& source_;
  std::vector<TComponent*> loaded_;
  std::vector<Fixup> fixups_;
  Where where_;
};

}  // namespace

void ReadComponentText(TComponent& root, std::string_view text, const std::string& file,
                       const TResourceSource& skins) {
  TFormObject top = ParseFormText(text, file);
  Loader(root, file, skins).Load(top);
}

void ReadComponentResource(TComponent& root, const std::string& path,
                           const TResourceSource& source) {
  // The same source also serves the skin files that properties ask for.
  auto text = source.Read(path);
  if (!text) throw FormResourceError("no form resource " + path);
  ReadComponentText(root, *text, path, source);
}

}  // namespace vt::classlib
