/*
 * Builds a module in memory without going through text. One builder is moved first into the module
 * body and then into the function's block, where each round appends the same nine operations on
 * the function's arguments, and the caller receives ownership of the finished module.
 */
#include "BuildOps.h"

#include "korax/CrossLaneOps.h"
#include "korax/IdentifiersOps.h"
#include "korax/MathOps.h"
#include "korax/NamedBarriersOps.h"
#include "korax/WaitsOps.h"
#include "vyra/IR/Builders.h"
#include "vyra/ZELK/ZELKDialect.h"

namespace korax::bench {

using namespace vyra;
using namespace vyra::KORAX;

OwningOpRef<ModuleOp> buildModule(VYRAContext *ctx, unsigned rounds) {
  OpBuilder b(ctx);
  Location loc = b.getFileLineColLoc("built.kir", 1, 1);
  OwningOpRef<ModuleOp> module = ModuleOp::create(loc);
  b.setInsertionPointToEnd(module.get().getBody());
  Type f32 = b.getF32Type(), i32 = b.getI32Type(), i1 = b.getI1Type(), i64 = b.getI64Type();
  auto func = ZELK::ZELKFuncOp::create(b, loc, "built", b.getFunctionType({f32, i32, i1}, {}));
  Block &body = func.getBody();
  Value x = body.getArgument(0), n = body.getArgument(1), p = body.getArgument(2);
  b.setInsertionPointToEnd(&body);
  auto range = ZELK::ConstantRangeAttr::get(ctx, 32, 0, 1024);
  // With the function and its return, the module holds 9 * `rounds` + 2 operations, so 10000
  // rounds give 90002; zero rounds leave only the return in the body.
  for (unsigned i = 0; i < rounds; ++i) {
    Value c = KORAXCos::create(b, loc, f32, x).getRes();
    FMed3Op::create(b, loc, f32, x, c, x);
    ThreadIdXOp::create(b, loc, i32, range);
    BallotOp::create(b, loc, i64, p);
    ReadlaneOp::create(b, loc, f32, c, n);
    DPPUpdateOp::create(b, loc, f32, x, c, 322u, 10u, 5u, true);
    SWaitcntOp::create(b, loc, 49279u);
    SchedGroupBarrier::create(b, loc, SchedGroupMask::vmem_read, 4u, 1u);
    BarrierSignalOp::create(b, loc, 3u);
  }
  ZELK::ZELKReturnOp::create(b, loc);
  return module;
}

} // namespace korax::bench
