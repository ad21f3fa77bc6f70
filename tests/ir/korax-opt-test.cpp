// korax-opt-test: the korax-opt driver with the test dialect loaded as well, for the IR tests.
#include "OptMain.h"
#include "vyra/IR/VYRAContext.h"

#if __has_include("platform/TestDialect.h")
#include "platform/TestDialect.h"
#define KORAX_OPT_TEST_DIALECT 1
#endif

int main(int argc, char **argv) {
  return korax::opt::optMain(argc, argv, [](vyra::VYRAContext &ctx) {
    korax::opt::loadDefaultDialects(ctx);
#ifdef KORAX_OPT_TEST_DIALECT
    ctx.getOrLoadDialect<vyra::test::TestDialect>();
#endif
  });
}
