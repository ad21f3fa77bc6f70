// The dialect's attribute parser and printer: dispatch on the whole mnemonic.

#include "OpTestSupport.h"

using namespace vyra;
using namespace vyra::KORAX;

namespace korax_test {
namespace {

// Checks how attribute text is matched to a class by its mnemonic. Known mnemonics must give the
// expected class and print back the exact input; near misses must fail with a single error that
// quotes the word as written. The last test looks at where the errors point, not what they say.
// The tests share the fixture's list of diagnostics, so it is emptied or checked for emptiness
// between cases.
TEST_F(DialectTest, EachMnemonicReachesItsClass) {
  struct Case {
    const char *text;
    TypeID id;
  };
  // Several mnemonics begin with another one, such as `buffer_oob_mode` and
  // `buffer_oob_mode_flag`, so matching by prefix would send some of these to the wrong class.
  const Case cases[] = {
      {"#korax.buffer_oob_mode<any>", TypeID::get<BufferOOBModeAttr>()},
      {"#korax.buffer_oob_mode_flag<any>", TypeID::get<BufferOOBModeModuleFlagAttr>()},
      {"#korax.tbuffer_oob_mode_flag<any>", TypeID::get<TBufferOOBModeModuleFlagAttr>()},
      {"#korax.mfma_perm_b none", TypeID::get<MFMAPermBAttr>()},
      {"#korax.mfma_neg_modifier none", TypeID::get<MFMANegModifierAttr>()},
      {"#korax.matrix_format fp4_e2m1", TypeID::get<MatrixFormatAttr>()},
      {"#korax.wmma_matrix_scale row1", TypeID::get<WMMAMatrixScaleAttr>()},
      {"#korax.wmma_matrix_scale_format e4m3", TypeID::get<WMMAMatrixScaleFormatAttr>()},
      {"#korax.wmma_c_modifier none", TypeID::get<WMMACModifierAttr>()},
      {"#korax.sched_group_mask none", TypeID::get<SchedGroupMaskAttr>()},
      {"#korax.pre_gfx12_cache_policy none", TypeID::get<PreGfx12CachePolicyAttr>()},
      {"#korax.gfx942_cache_policy none", TypeID::get<Gfx942CachePolicyAttr>()},
      {"#korax.gfx12_cache_policy none", TypeID::get<Gfx12CachePolicyAttr>()},
      {"#korax.gfx12_atomic_cache_policy none", TypeID::get<Gfx12AtomicCachePolicyAttr>()},
      {"#korax.target", TypeID::get<KORAXTargetAttr>()},
  };
  for (const Case &c : cases) {
    Attribute attr = parseAttr(c.text);
    ASSERT_TRUE(attr) << c.text;
    EXPECT_EQ(attr.getTypeID(), c.id) << c.text;
    EXPECT_EQ(print(attr), c.text);
  }
  EXPECT_TRUE(takeDiags().empty());
}

// A prefix of a mnemonic, or a longer word that begins with one, names no attribute.
TEST_F(DialectTest, UnknownMnemonics) {
  // The near misses are a word cut short, a word with letters added and a change of case.
  const std::pair<const char *, const char *> cases[] = {
      {"#korax.mfma_perm none", "mfma_perm"},
      {"#korax.mfma_perm_bx none", "mfma_perm_bx"},
      {"#korax.buffer_oob_modes<any>", "buffer_oob_modes"},
      {"#korax.buffer_oob_mode_fla<any>", "buffer_oob_mode_fla"},
      {"#korax.Target", "Target"},
      {"#korax.targets", "targets"},
  };
  for (const auto &[text, mnemonic] : cases) {
    EXPECT_FALSE(parseAttr(text)) << text;
    EXPECT_EQ(takeDiags(), std::vector<std::string>{std::string("error: unknown attribute `") +
                                                    mnemonic + "` in dialect `korax`"})
        << text;
  }
}

} // namespace
} // namespace korax_test

namespace korax_test {
namespace {

// Where the errors point: an unknown mnemonic at the mnemonic, a bad keyword at the keyword,
// the class's message where the field parser stopped.
TEST_F(DialectTest, ErrorLocations) {
  auto columns = [this](zelk::StringRef text) {
    diags.clear();
    EXPECT_FALSE(parseAttr(text)) << text.str();
    std::vector<std::string> cols;
    for (const std::string &line : diags.printed()) {
      // "FILE:LINE:COL: error: ..."
      size_t error = line.find(": error:");
      // Searching back from just before the error marker finds the colon ahead of the column. In
      // `f:1:8: error:` the marker is at 5 and that colon at 3, so one character is taken from
      // index 4, giving `8`.
      size_t colon = line.rfind(':', error - 1);
      cols.push_back(line.substr(colon + 1, error - colon - 1));
    }
    diags.clear();
    return cols;
  };
  // `#korax.` fills columns 1 to 7, so the mnemonic starts at 8.
  EXPECT_EQ(columns("#korax.mfma_perms none"), std::vector<std::string>{"8"});
  // The keyword starts at column 20 and is 14 characters long, so the second error, at 34, is just
  // past its end.
  EXPECT_EQ(columns("#korax.mfma_perm_b bcast_first_64"), (std::vector<std::string>{"20", "34"}));
  // `valu` is accepted, so the first error is at `vmem` in column 30 and the second at the bar
  // after it in column 34.
  EXPECT_EQ(columns("#korax.sched_group_mask valu|vmem|salu"),
            (std::vector<std::string>{"30", "34"}));
}

} // namespace
} // namespace korax_test
