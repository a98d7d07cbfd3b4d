/*
 * Checks that a form described in text is built into live components, and that faulty text is
 * refused with a message that leads to the fault. The fixture registers test classes with their
 * properties, and TestResources supplies form text from disk and images made in memory. The first
 * tests load a whole form through InitFromResource and look at the result, while the error tests
 * feed short texts to ReadComponentText and compare part of the message.
 */
#include <map>

#include "base/stream.h"
#include "classlib/class_registry.h"
#include "classlib/form_loader.h"
#include "classlib/image_list.h"
#include "classlib/png_image.h"
#include "classlib/property_setters.h"
#include "classlib/timer.h"
#include "classlib_fixture.h"

namespace vt::classlib::testing {
namespace {

// A padding record, as skinned controls keep where their images split.
class TTestPadding : public TPersistent {
 public:
  // The name must equal the one given to RegisterClass, here and in the other test classes.
  std::string ClassName() const override { return "TTestPadding"; }
  int left = 0, bottom = 0;
  void SetLeft(int v) { left = v; }
  void SetBottom(int v) { bottom = v; }
};

class TTestPanel : public TCustomControl {
 public:
  explicit TTestPanel(TComponent* owner) : TCustomControl(owner) {}
  std::string ClassName() const override { return "TTestPanel"; }
  TTestPadding* Split() { return &split_; }
  TPngImage* Img() { return &img_; }
  // Takes its notes before calling the base method, which ends the loading state. The first
  // child's caption shows whether the children had their properties by then; it stays empty when
  // there are no children.
  void Loaded() override {
    ++loaded;
    was_loading = Loading();
    child_caption_at_load = ControlCount() ? Controls(0)->Caption() : u"";
    TCustomControl::Loaded();
  }
  int loaded = 0;
  bool was_loading = false;
  base::String child_caption_at_load;

 private:
  TTestPadding split_;
  TPngImage img_;
};

class TTestButton : public TGraphicControl {
 public:
  explicit TTestButton(TComponent* owner) : TGraphicControl(owner) {}
  std::string ClassName() const override { return "TTestButton"; }
  void Loaded() override {
    ++loaded;
    TGraphicControl::Loaded();
  }
  int loaded = 0;
};

class TFrmTest : public TForm {
 public:
  // Publishes the handlers under the names by which the form text refers to them. This has to
  // happen before the resource is read, since an unknown name is an error. The event type given
  // here is also checked: FormShow is a TNotifyEvent and so cannot serve OnClose.
  explicit TFrmTest(TComponent* owner) : TForm(owner) {
    PublishMethod<TNotifyEvent>("FormCreate", [this](TObject*) { calls.push_back("create"); });
    PublishMethod<TNotifyEvent>("FormShow", [this](TObject*) { calls.push_back("show"); });
    PublishMethod<TNotifyEvent>("btnGoClick", [this](TObject*) { calls.push_back("go"); });
    PublishMethod<TNotifyEvent>("tmr1Timer", [this](TObject*) { calls.push_back("tick"); });
  }
  std::string ClassName() const override { return "TFrmTest"; }
  std::vector<std::string> calls;
};

// Called from SetUp, so the same names are registered again when several tests run in one process.
void RegisterTestClasses() {
  RegisterClass("TTestPadding", "")
      .Property("Left", prop::Int(&TTestPadding::SetLeft))
      .Property("Bottom", prop::Int(&TTestPadding::SetBottom));
  // Split is an object whose own properties are set through it, so the padding class needs
  // registering but no factory. Img takes the path of a skin file and loads the picture into the
  // panel's image.
  RegisterClass("TTestPanel", "TCustomControl", FactoryOf<TTestPanel>())
      .Object("Split", prop::Object(&TTestPanel::Split))
      .Property("Img", prop::Png(&TTestPanel::Img));
  RegisterClass("TTestButton", "TGraphicControl", FactoryOf<TTestButton>());
  // Needs no factory, because the tests create the root form themselves and the loader only fills
  // it.
  RegisterClass("TFrmTest", "TForm");
}

// Encodes a blank picture of the given size in memory, so the size a test expects is set here and
// no image file is needed.
std::string PngBytes(int width, int height) {
  auto png = TPngImage::CreateBlank(COLOR_RGBALPHA, 8, width, height);
  base::MemoryStream stream;
  png->SaveToStream(stream);
  return std::string(stream.Bytes());
}

// The test's resource folder, plus skins made here.
class TestResources : public TResourceSource {
 public:
  TestResources()
      : folder_(
            base::FromUtf8(std::string(getenv("VT_SOURCE_DIR")) + "/tests/classlib/resources")) {
    files["skins/test/dot.png"] = PngBytes(3, 2);
    files["skins/test/strip.png"] = PngBytes(6, 2);
    // Starts with the PNG signature but has no valid chunks after it, so the file is found and the
    // failure comes from decoding.
    files["skins/test/bad.png"] = "\x89PNG\r\n\x1a\n not really";
  }
  // Looks in the map first, so an entry there hides a file of the same path on disk. A skin named
  // test/dot.png in a form is asked for as skins/test/dot.png.
  std::optional<std::string> Read(const std::string& path) const override {
    auto it = files.find(path);
    if (it != files.end()) return it->second;
    return folder_.Read(path);
  }
  std::map<std::string, std::string> files;

 private:
  TFolderResources folder_;
};

class FormResources : public ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    RegisterTestClasses();
  }
  TestResources resources_;
};

TEST_F(FormResources, AFormIsBuiltWithItsNestedComponentsAndEvents) {
  // Owned by the application, which frees it in TearDown.
  auto* form = new TFrmTest(app_);
  form->InitFromResource("forms/test_main.form", resources_);

  EXPECT_EQ(form->Name(), u"FrmTest");
  EXPECT_EQ(form->Caption(), u"It's a test");
  // Right and bottom are sums: 40 + 400 wide and 30 + 300 high.
  EXPECT_EQ(form->BoundsRect(), (TRect{40, 30, 440, 330}));
  EXPECT_EQ(form->Color(), 0x00F0F0F0u);
  EXPECT_EQ(form->Font()->Name(), u"Verdana");
  EXPECT_EQ(form->Font()->Style(), (TFontStyles{TFontStyle::fsBold, TFontStyle::fsItalic}));
  EXPECT_TRUE(form->KeyPreview());
  EXPECT_TRUE(form->Visible());
  // The creation handler runs before the form is shown, and both run within InitFromResource.
  EXPECT_EQ(form->calls, (std::vector<std::string>{"create", "show"}));

  auto* panel = form->Find<TTestPanel>(u"pnlWork");
  auto* button = form->Find<TTestButton>(u"btnGo");
  auto* timer = form->Find<TTimer>(u"tmr1");
  auto* menu = form->Find<TPopupMenu>(u"pmMain");
  // Stops the test here if a component is missing, as the lines below dereference these pointers.
  ASSERT_TRUE(panel && button && timer && menu);
  EXPECT_EQ(panel->Parent(), form);
  EXPECT_EQ(button->Parent(), panel);
  // The panel is the button's parent but the form is its owner, which is why Find on the form
  // reaches nested controls.
  EXPECT_EQ(button->Owner(), form);
  EXPECT_EQ(panel->PopupMenu(), menu);
  EXPECT_EQ(form->ActiveControl(), panel);
  auto* images = form->Find<TImageList>(u"il1");
  ASSERT_TRUE(images);
  EXPECT_EQ(images->Count(), 3);
  EXPECT_EQ(panel->Cursor(), crHandPoint);
  EXPECT_TRUE(panel->ShowHint());
  EXPECT_EQ(panel->Split()->left, 352);
  EXPECT_EQ(panel->Split()->bottom, -7);
  EXPECT_EQ(panel->Img()->Width(), 3);
  EXPECT_EQ(button->Tag(), 7);
  EXPECT_EQ(button->Font()->Color(), clRed);
  EXPECT_EQ(button->Font()->Name(), u"Verdana");  // the parent's, then its own colour
  // Giving the button its own font colour is enough to detach it from the parent's font.
  EXPECT_FALSE(button->ParentFont());

  // Loaded ran once on each, in the loading state, after every property was set.
  EXPECT_EQ(panel->loaded, 1);
  EXPECT_EQ(button->loaded, 1);
  EXPECT_TRUE(panel->was_loading);
  // The child's caption was already set when the panel's Loaded ran.
  EXPECT_EQ(panel->child_caption_at_load, u"Go");
  EXPECT_FALSE(panel->Loading());

  // Drops the create and show entries left by loading.
  form->calls.clear();
  // Screen position of the button: the form's corner, the panel's offset, the button's offset and
  // one pixel inside, which gives (56, 57).
  hb_->Click(40 + 10 + 5 + 1, 30 + 20 + 6 + 1);
  timer->SetEnabled(true);
  hb_->AdvanceTime(100);
  EXPECT_EQ(form->calls, (std::vector<std::string>{"go", "tick"}));
}

TEST_F(FormResources, ASecondFormFromTheSameResourceGetsAName) {
  auto* first = new TFrmTest(app_);
  first->InitFromResource("forms/test_main.form", resources_);
  auto* second = new TFrmTest(app_);
  second->InitFromResource("forms/test_main.form", resources_);
  EXPECT_EQ(first->Name(), u"FrmTest");
  // Both forms have the application as owner, where names must be unique, so the second gets a
  // suffix. Their components keep equal names because each form owns its own set.
  EXPECT_EQ(second->Name(), u"FrmTest_1");
  EXPECT_NE(second->Find<TTestButton>(u"btnGo"), first->Find<TTestButton>(u"btnGo"));
}

TEST_F(FormResources, AMissingResourceIsAnError) {
  auto* form = new TFrmTest(app_);
  EXPECT_THROW(form->InitFromResource("forms/none.form", resources_), FormResourceError);
}

TEST_F(FormResources, ABadResourceNamesTheFileTheComponentAndTheProperty) {
  // The out-of-range numbers are chosen to look valid if cut to 32 bits: 4294967297 would become
  // 1, -4294967096 would become 200 and $100000000 would become 0. The twenty-digit number exceeds
  // even 64 bits, so the parser itself refuses it.
  struct Case {
    const char* body;  // between the root's head and end
    // Only a part of the full message, so a case without the file name and line leaves them
    // unchecked.
    const char* message;
  } cases[] = {
      {"  Colour = clRed\n",
       "forms/bad.form:2: component F (TFrmTest), property Colour: TFrmTest has no property "
       "Colour"},
      {"  Left = 'ten'\n", "property Left: expects a number, not a string"},
      {"  BorderStyle = bsFancy\n", "property BorderStyle: bsFancy is not one of bsNone, "},
      {"  Font.Style = [fsHuge]\n", "property Font.Style: fsHuge is not one of fsBold"},
      {"  Left.X = 1\n", "property Left.X: Left holds no properties of its own"},
      {"  OnShow = Nope\n", "property OnShow: TFrmTest has no method named Nope"},
      {"  OnClose = FormShow\n", "property OnClose: method FormShow does not fit the event"},
      {"  Visible = yes\n", "property Visible: expects True or False"},
      {"  Color = clMauve\n", "property Color: unknown colour clMauve"},
      {"  object x: TNoSuch\n  end\n",
       "forms/bad.form:2: component x (TNoSuch): class TNoSuch"
       " is not registered"},
      {"  object p: TTestPanel\n    Img = 'test/none.png'\n  end\n",
       "forms/bad.form:3: component p (TTestPanel), property Img: no skin file "
       "resources/skins/test/none.png"},
      {"  object p: TTestPanel\n    Img = 'test/bad.png'\n  end\n",
       "component p (TTestPanel), property Img: skin test/bad.png: "},
      {"  object p: TTestPanel\n    PopupMenu = nothing\n  end\n",
       "forms/bad.form:3: component p (TTestPanel), property PopupMenu: no component is named "
       "nothing"},
      {"  object t: TTimer\n  end\n  object p: TTestPanel\n    PopupMenu = t\n  end\n",
       "property PopupMenu: t is a TTimer, which does not fit"},
      {"  object b: TTestButton\n  end\n  object B: TTestButton\n  end\n",
       "component B (TTestButton): A component named B already exists"},
      {"  object t: TTimer\n    object b: TTestButton\n    end\n  end\n",
       "component b (TTestButton): a control cannot stand on a TTimer"},
      {"  Caption = 'open\n", "forms/bad.form:2: the string has no closing quote"},
      {"  Left 10\n", "forms/bad.form:2: expected '='"},
      {"  Left = 10 20\n", "forms/bad.form:2: unexpected text after the value"},
      {"  Left = $\n", "forms/bad.form:2: expected digits"},
      {"  Left = 99999999999999999999\n", "forms/bad.form:2: the number is too large"},
      // A number the parser reads but the property cannot hold.
      {"  Left = 4294967297\n",
       "forms/bad.form:2: component F (TFrmTest), property Left: number 4294967297 is out of "
       "range"},
      {"  Width = -4294967096\n", "property Width: number -4294967096 is out of range"},
      {"  Cursor = $100000000\n", "property Cursor: number 4294967296 is out of range"},
      {"  object t: TTimer\n    Interval = -1\n  end\n",
       "forms/bad.form:3: component t (TTimer), property Interval: number -1 is out of range"},
  };
  for (const Case& c : cases) {
    // A failed read may leave components behind, so each case gets a fresh form.
    auto* form = new TFrmTest(app_);
    std::string text = std::string("object F: TFrmTest\n") + c.body + "end\n";
    try {
      ReadComponentText(*form, text, "forms/bad.form", resources_);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the form is still freed and the other cases run.
      ADD_FAILURE() << "no error for " << c.body;
    } catch (const FormResourceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << e.what() << "\n  wanted: " << c.message;
    }
    form->Free();
  }
}

TEST_F(FormResources, BrokenStructureIsReportedWithItsLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "forms/bad.form: the resource holds no object"},
      {"# only a comment\n", "forms/bad.form: the resource holds no object"},
      {"object F: TFrmTest\n  Left = 1\n", "forms/bad.form:1: object F has no 'end'"},
      {"object F: TFrmTest\nend\nend\n", "forms/bad.form:3: text after the root object's end"},
      {"object F TFrmTest\nend\n", "forms/bad.form:1: expected ':'"},
      {"object F: TForm\nend\n",
       "forms/bad.form:1: the resource describes a TForm, not a TFrmTest"},
      {"thing F: TFrmTest\nend\n", "forms/bad.form:1: expected 'object'"},
  };
  for (const Case& c : cases) {
    auto* form = new TFrmTest(app_);
    try {
      ReadComponentText(*form, c.text, "forms/bad.form", resources_);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const FormResourceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << e.what() << "\n  wanted: " << c.message;
    }
    form->Free();
  }
}

TEST_F(FormResources, DeepNestingIsRefused) {
  std::string text;
  // The names differ and the ends balance, so depth is the only thing wrong with this text: 100
  // panels, one inside the other, below the root.
  for (int i = 0; i < 100; ++i) text += "object p" + std::to_string(i) + ": TTestPanel\n";
  for (int i = 0; i < 100; ++i) text += "end\n";
  text = "object F: TFrmTest\n" + text + "end\n";
  auto* form = new TFrmTest(app_);
  try {
    ReadComponentText(*form, text, "forms/deep.form", resources_);
    ADD_FAILURE() << "no error";
  } catch (const FormResourceError& e) {
    EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
  }
  form->Free();
}

}  // namespace
}  // namespace vt::classlib::testing
