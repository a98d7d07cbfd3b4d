/*
 * Checks the ownership rules of components: who frees whom, who is told of a removal, which names
 * are accepted and when loading ends. TProbe writes its destruction and lost references to a log
 * owned by the test, so the order of events can be compared as a list.
 */
#include "classlib/component.h"

#include <gtest/gtest.h>

#include "classlib/error.h"

namespace vt::classlib {
namespace {

// Says when it is freed and what it heard of others going away.
class TProbe : public TComponent {
 public:
  TProbe(TComponent* owner, std::vector<std::string>* log, std::string tag)
      : TComponent(owner), log_(log), tag_(std::move(tag)) {}
  // Runs before the base destructor, so an owner's line comes before those of the components it
  // owns.
  ~TProbe() override { log_->push_back("free " + tag_); }
  TProbe* ref = nullptr;
  // The old registration is withdrawn before the new one is made, so the probe is registered only
  // with the component it points to.
  void SetRef(TProbe* other) {
    if (ref) ref->RemoveFreeNotification(this);
    ref = other;
    if (other) other->FreeNotification(this);
  }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    // Notices about other components arrive too, so only the removal of the referenced one clears
    // the pointer.
    if (op == TOperation::opRemove && c == ref) {
      log_->push_back(tag_ + " lost its reference");
      ref = nullptr;
    }
  }

 private:
  std::vector<std::string>* log_;
  std::string tag_;
};

TEST(Components, AnOwnerFreesWhatItOwnsAndOwnedOnesLeaveTheirOwner) {
  std::vector<std::string> log;
  auto* root = new TProbe(nullptr, &log, "root");
  auto* a = new TProbe(root, &log, "a");
  new TProbe(a, &log, "a1");
  auto* b = new TProbe(root, &log, "b");
  // a1 belongs to a, so root counts only a and b.
  EXPECT_EQ(root->ComponentCount(), 2);
  b->Free();
  EXPECT_EQ(root->ComponentCount(), 1);
  root->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"free b", "free root", "free a", "free a1"}));
}

TEST(Components, AReferencedComponentThatGoesAwayTellsWhoReferredToIt) {
  std::vector<std::string> log;
  TComponent form(nullptr);
  auto* menu = new TProbe(&form, &log, "menu");
  auto* holder = new TProbe(nullptr, &log, "holder");  // another owner altogether
  holder->SetRef(menu);
  menu->Free();
  EXPECT_EQ(holder->ref, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"free menu", "holder lost its reference"}));
  // The holder has no owner to free it.
  holder->Free();
}

TEST(Components, SiblingsHearOfOneAnotherGoingWithoutAskingForIt) {
  std::vector<std::string> log;
  // Declared after the log, so the form is destroyed first and the button it still owns can write
  // to the log.
  TComponent form(nullptr);
  auto* list = new TProbe(&form, &log, "list");
  auto* button = new TProbe(&form, &log, "button");
  button->ref = list;  // a plain reference within one owner
  list->Free();
  EXPECT_EQ(button->ref, nullptr);
}

TEST(Components, NamesAreIdentifiersUniqueWithinTheirOwner) {
  TComponent form(nullptr);
  auto* a = new TComponent(&form);
  auto* b = new TComponent(&form);
  a->SetName(u"btnOk");
  // Names clash without regard to case; the next two fail for a leading digit and a space.
  EXPECT_THROW(b->SetName(u"BTNOK"), Error);
  EXPECT_THROW(b->SetName(u"2nd"), Error);
  EXPECT_THROW(b->SetName(u"a b"), Error);
  b->SetName(u"btnCancel");
  EXPECT_EQ(form.FindComponent(u"btncancel"), b);
  EXPECT_EQ(form.FindComponent(u"none"), nullptr);
}

TEST(Components, LoadedEndsTheLoadingState) {
  TComponent c(nullptr);
  c.BeginLoading();
  EXPECT_TRUE(c.Loading());
  c.Loaded();
  EXPECT_FALSE(c.Loading());
}

}  // namespace
}  // namespace vt::classlib
