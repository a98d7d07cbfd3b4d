/*
 * Checks the route of an exception that leaves an event handler or is passed to a show routine. It
 * is offered first to the escaped-exception hook, and a click's exception goes on to the
 * application's OnException only when the hook is absent or declines. RecordOffer stands in for
 * the reporter and handled_ collects what OnException received.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "base/dispatcher.h"
#include "classlib_fixture.h"

namespace vt::classlib::testing {
namespace {

// What the crash reporter's hook was offered, and whether it takes it.
struct Offer {
  base::EscapedFrom where;
  std::string message;
};
// At namespace scope because the hook is a plain function pointer and cannot carry a fixture.
std::vector<Offer> g_offers;
bool g_take = false;

bool RecordOffer(const std::exception_ptr& error, base::EscapedFrom where) {
  g_offers.push_back({where, base::ExceptionText(error)});
  return g_take;
}

class ApplicationExceptions : public ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    g_offers.clear();
    g_take = false;
    // The prefix shows that the sender is the form, although the throwing handler belongs to a
    // control on it.
    app_->OnException = [this](TObject* sender, const std::exception& e) {
      handled_.push_back(std::string(sender == form_ ? "form: " : "other: ") + e.what());
    };
  }
  // The hook is set for the whole process, so it is taken out before the next test.
  void TearDown() override {
    base::SetEscapedExceptionHook(nullptr);
    ClasslibTest::TearDown();
  }
  // A form whose control throws from its click handler, clicked.
  void ClickThrowingControl() {
    form_ = ShownForm(0, 0, 200, 100);
    auto* control = new TRecorder(form_, &events_);
    control->SetParent(form_);
    control->SetBounds(10, 10, 50, 20);
    control->OnClick = [](TObject*) { throw std::runtime_error("thrown by the click"); };
    // The form is at the origin and the control covers x 10 to 60 and y 10 to 30, so (20, 20) hits
    // it.
    hb_->Click(20, 20);
  }

  TForm* form_ = nullptr;
  std::vector<std::string> handled_;
};

TEST_F(ApplicationExceptions, AClickHandlersExceptionGoesToTheReporterFirstThenOnException) {
  struct Case {
    const char* name;
    bool hook, take;
    size_t offers;
    std::vector<std::string> handled;
  };
  const Case cases[] = {
      {"no reporter", false, false, 0, {"form: thrown by the click"}},
      {"a reporter that takes it", true, true, 1, {}},
      {"a reporter that passes it on", true, false, 1, {"form: thrown by the click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_offers.clear();
    handled_.clear();
    g_take = c.take;
    base::SetEscapedExceptionHook(c.hook ? &RecordOffer : nullptr);
    ClickThrowingControl();
    ASSERT_EQ(g_offers.size(), c.offers);
    for (const Offer& o : g_offers) {
      EXPECT_EQ(o.where, base::EscapedFrom::kHandleException);
      EXPECT_EQ(o.message, "thrown by the click");
    }
    EXPECT_EQ(handled_, c.handled);
    // The next round shows a new form in the same place, which must be the one clicked.
    form_->Free();
  }
}

TEST_F(ApplicationExceptions, TheShowRoutinesOfferTheExceptionBeingHandledWithTheirOwnOrigin) {
  base::SetEscapedExceptionHook(&RecordOffer);
  g_take = true;
  try {
    throw std::runtime_error("shown");
  } catch (const std::exception& e) {
    app_->ShowException(e);
    ShowException(e);
  }
  // Outside a catch block the text still arrives.
  ShowException(std::logic_error("copied"));
  // Offers are in call order: 0 from the application's routine, 1 from the free function in the
  // catch block, 2 from the call outside it.
  ASSERT_EQ(g_offers.size(), 3u);
  EXPECT_EQ(g_offers[0].where, base::EscapedFrom::kAppShowException);
  EXPECT_EQ(g_offers[1].where, base::EscapedFrom::kShowException);
  EXPECT_EQ(g_offers[0].message, "shown");
  EXPECT_EQ(g_offers[2].message, "copied");
}

}  // namespace
}  // namespace vt::classlib::testing
