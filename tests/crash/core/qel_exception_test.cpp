/*
 * Checks three things about the exception type: the order in which nested exceptions are reported
 * as freed, the class and text the factory gives a new one, and the values the termination
 * exception carries. The freed hook and the exception maker stay installed until replaced, so each
 * test that sets one puts nullptr back.
 */
#include "crash/core/qel_exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt::crash {
namespace {

std::vector<std::u16string>* g_freed = nullptr;

void RecordFreed(QelException* e) { g_freed->push_back(e->Message()); }

class HostException : public QelException {
 public:
  using QelException::QelException;
};

TEST(QelException, InnerExceptionIsFreedFirstThenTheHookHears) {
  std::vector<std::u16string> freed;
  g_freed = &freed;
  SetFreedExceptionHook(RecordFreed);
  {
    auto outer = CreateQelException(u"outer");
    outer->inner = std::make_shared<QelException>(u"inner");
    EXPECT_STREQ(outer->what(), "outer");
  }
  // The hook writes through g_freed into the local vector, so it has to go before that vector
  // does.
  SetFreedExceptionHook(nullptr);
  EXPECT_EQ(freed, (std::vector<std::u16string>{u"inner", u"outer"}));
}

TEST(QelException, TheProgramsClassWhenInstalled) {
  EXPECT_EQ(typeid(*CreateQelException(u"x")), typeid(QelException));
  SetHostExceptionMaker([](const std::u16string&) {
    return std::make_unique<HostException>(u"placeholder");
  });
  // The maker ignores its argument and says "placeholder", so the expected text can only come from
  // CreateQelException setting it afterwards.
  const auto made = CreateQelException(u"M\u00e9ssage");
  SetHostExceptionMaker(nullptr);
  EXPECT_EQ(typeid(*made), typeid(HostException));
  EXPECT_EQ(made->Message(), u"M\u00e9ssage");
  EXPECT_STREQ(made->what(), "M\xC3\xA9ssage");
}

TEST(QelException, AbnormalTermination) {
  try {
    throw BcbTermination();
  } catch (const QelException& e) {
    EXPECT_EQ(e.Message(), u"Abnormal program termination");
    EXPECT_EQ(e.help_context, 0);
    EXPECT_EQ(e.reserved, 0u);
  }
}

}  // namespace
}  // namespace vt::crash
