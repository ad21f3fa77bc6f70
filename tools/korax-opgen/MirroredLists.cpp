// The lists of names that the name rules check against; see MirroredLists.h. Each list says where
// it comes from, and a test of the generator reads those files and fails when the list lacks one of
// their names.
#include "MirroredLists.h"

#include <utility>

#include "SplitText.h"

namespace opgen {

namespace {

// The names of namespace vyra, vyra::KORAX and vyra::KORAX::detail (where the adaptors' bases
// stand) that the generated header and source see: the IR core's headers that korax/OpSupport.h
// includes, the dialect's attributes and enumerations besides the ones the rows make,
// dialect/Constraints.h and dialect/OpModel.h; and the outer names that code there writes
// unqualified. A class in vyra::KORAX of one of these names would hide it there, or be hidden.
// Each is written qualified, as the message names it.
const char kRuntimeNames[] =
    "vyra::AbstractAttribute vyra::AbstractType vyra::ArgAndResultAttrsOpInterface "
    "vyra::ArgAndResultAttrsOpInterfaceConcept vyra::ArrayAttr vyra::AsmParser vyra::AsmPrinter "
    "vyra::Attribute vyra::AttributeInterface vyra::AttributeStorage vyra::BFloat16Type "
    "vyra::Block vyra::BlockArgument vyra::BoolAttr vyra::Builder vyra::BytecodeOpInterface "
    "vyra::BytecodeOpInterfaceConcept vyra::ConditionallySpeculatable "
    "vyra::ConditionallySpeculatableConcept vyra::Diagnostic vyra::DiagnosticArgument "
    "vyra::DiagnosticCollector vyra::DiagnosticEngine vyra::DiagnosticSeverity vyra::Dialect "
    "vyra::DialectAsmParser vyra::DialectAsmPrinter vyra::DialectBytecodeReader "
    "vyra::DialectBytecodeWriter vyra::DialectInlinerInterface vyra::DialectInterface "
    "vyra::DialectInterfaceBase vyra::DictionaryAttr vyra::EmptyProperties vyra::FieldParser "
    "vyra::FileLineColLoc vyra::FloatAttr vyra::FloatType vyra::FunctionType vyra::IRMapping "
    "vyra::ImplicitLocOpBuilder vyra::InFlightDiagnostic vyra::IndexType vyra::IntegerAttr "
    "vyra::IntegerType vyra::InterfaceMap vyra::KORAX vyra::KeywordSwitch vyra::Location "
    "vyra::LocationAttr vyra::MemoryEffectOpInterface vyra::MemoryEffectOpInterfaceConcept "
    "vyra::MemoryEffects vyra::NamedAttrList vyra::NamedAttribute vyra::NoneType vyra::Op "
    "vyra::OpAsmParser vyra::OpAsmPrinter vyra::OpBuilder vyra::OpFoldResult vyra::OpInterface "
    "vyra::OpOperand vyra::OpPrintingFlags vyra::OpResult vyra::OpState vyra::OpTrait "
    "vyra::OpaqueProperties vyra::OperandRange vyra::Operation vyra::OperationName "
    "vyra::OperationState vyra::OptionalParseResult vyra::OwningOpRef vyra::PropertyRef "
    "vyra::QuotedInput vyra::RankedTensorType vyra::Region vyra::RegionRange "
    "vyra::RegisteredOperationName vyra::ResultRange vyra::RewritePatternSet vyra::SMLoc "
    "vyra::ScopedDiagnosticHandler vyra::ShapedType vyra::SideEffects vyra::Speculation "
    "vyra::StorageAllocator vyra::StorageUniquer vyra::StringAttr vyra::Type vyra::TypeAttr "
    "vyra::TypeID vyra::TypeRange vyra::TypeStorage vyra::TypedValue vyra::UnitAttr "
    "vyra::UnknownLoc vyra::VYRAContext vyra::Value vyra::ValueRange vyra::VectorType vyra::ZELK "
    "vyra::cast vyra::detail vyra::dyn_cast vyra::dyn_cast_if_present vyra::dyn_cast_or_null "
    "vyra::emitError vyra::emitRemark vyra::emitWarning vyra::isMemoryEffectFree vyra::isPure "
    "vyra::isa vyra::isa_and_nonnull vyra::kPrintedInMessageLimit vyra::kQuotedInputLimit "
    "vyra::printCutMark vyra::printCutMarkPast vyra::printFileName vyra::printQuotedInput "
    "vyra::quotedInput vyra::KORAX::BitSetEnum vyra::KORAX::BufferOOBModeModuleFlagAttr "
    "vyra::KORAX::EnumAttrBase vyra::KORAX::EnumCase vyra::KORAX::EnumCaseKind "
    "vyra::KORAX::EnumTraits vyra::KORAX::KORAXDialect vyra::KORAX::KORAXEnum "
    "vyra::KORAX::KORAXTargetAttr vyra::KORAX::OOBModeModuleFlagAttrBase vyra::KORAX::PlainEnum "
    "vyra::KORAX::TBufferOOBModeModuleFlagAttr vyra::KORAX::attrConstraintHolds "
    "vyra::KORAX::bitEnumContainsAll vyra::KORAX::bitEnumContainsAny vyra::KORAX::detail "
    "vyra::KORAX::flagValue vyra::KORAX::getEnumKeywordList vyra::KORAX::opmodel "
    "vyra::KORAX::stringifyEnum vyra::KORAX::symbolizeEnum vyra::KORAX::typeConstraintHolds "
    "vyra::KORAX::detail::AttrList vyra::KORAX::detail::BufferOOBModeModuleFlagAttrStorage "
    "vyra::KORAX::detail::EnumAttrStorage vyra::KORAX::detail::EnumAttrs "
    "vyra::KORAX::detail::KORAXTargetAttrStorage vyra::KORAX::detail::OOBModeModuleFlagAttrStorage "
    "vyra::KORAX::detail::TBufferOOBModeModuleFlagAttrStorage vyra::KORAX::detail::hasKeyword "
    "vyra::KORAX::detail::joinKeywords vyra::KORAX::detail::parseEnumField "
    "vyra::KORAX::detail::stringifyBitSet vyra::KORAX::detail::stringifyPlain "
    "vyra::KORAX::detail::symbolizeBitSet vyra::KORAX::detail::symbolizePlain std "
    "zelk vyra int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t size_t";

} // namespace

const std::map<std::string, std::string> &runtimeNames() {
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> m;
    for (const std::string &q : words(kRuntimeNames))
      m.emplace(q.substr(q.rfind(':') + 1), q);
    return m;
  }();
  return names;
}

namespace {

// The names of each hand-written source of the dialect, found as its test finds them: what it
// declares in namespace vyra::KORAX, the outer names it writes before '::' there, and the
// functions of namespace zelk it calls unqualified (found through their arguments' types), but
// the runtime's names above, which are refused as such, and the generated classes that a source
// including them writes before '::' (a family's source defining their members), which are the
// classes' own names.
struct SourceNames {
  const char *source;
  bool seesClasses;
  const char *names;
};
const SourceNames kSourceNames[] = {
    {"lib/dialect/AttrSupport.h", false, "emitValueParameterFailure"},
    {"lib/dialect/CachePolicy.cpp", false,
     "failed parseCachePolicy parseFamily printCachePolicy printFamily"},
    {"lib/dialect/CachePolicy.h", false, "parseCachePolicy printCachePolicy"},
    {"lib/dialect/Constraints.cpp", false,
     "AttrConstraint Elem ErrorFn Shape TypeConstraint appendSummary checkAttr "
     "checkAttrOnOp checkType elemSummary isArrayOf isCachePolicy isElem "
     "isEnumWithKeyword isKind isSignlessIntegerAttr isZelkVectorOf reportAttr "
     "reportType satisfies"},
    {"lib/dialect/KORAXAttrParser.cpp", false, "AttrEntry entry getAttrTable makeAttrTable"},
    {"lib/dialect/KORAXAttributes.cpp", false, "failed parseBitSetField parsePlainField succeeded"},
    {"lib/dialect/KORAXDialect.cpp", true, "KORAXInlinerInterface gpu"},
    {"lib/dialect/KORAXEnums.cpp", false, "K isBlank lookupFlag trim"},
    {"lib/dialect/KORAXModuleFlagAttrs.cpp", false, "failed"},
    {"lib/dialect/KORAXTargetAttr.cpp", false,
     "Param ParamInfo TargetParams fail failed kNumParams kParams parseParam succeeded"},
    {"lib/dialect/OpFormat.cpp", false, "succeeded"},
    {"lib/dialect/OpModel.cpp", false, "failed"},
};

} // namespace

const std::vector<SourceName> &dialectSourceNames() {
  static const std::vector<SourceName> names = [] {
    std::vector<SourceName> out;
    for (const SourceNames &s : kSourceNames)
      for (std::string &n : words(s.names))
        out.push_back({s.source, std::move(n), s.seesClasses});
    return out;
  }();
  return names;
}

const std::vector<PlatformOperation> &platformOperations() {
  static const std::vector<PlatformOperation> ops = {
      {"builtin.module", "vyra::ModuleOp"},
      {"zelk.func", "vyra::ZELK::ZELKFuncOp"},
      {"zelk.return", "vyra::ZELK::ZELKReturnOp"},
  };
  return ops;
}

const PlatformOperation *platformOperation(const std::string &name) {
  for (const PlatformOperation &p : platformOperations())
    if (name == p.name)
      return &p;
  return nullptr;
}

const std::vector<CachePolicyFamily> &cachePolicyFamilies() {
  static const std::vector<CachePolicyFamily> families = {
      {"PreGfx12CachePolicy", "pre_gfx12"},
      {"Gfx942CachePolicy", "gfx942"},
      {"Gfx12CachePolicy", "gfx12"},
      {"Gfx12AtomicCachePolicy", "gfx12_atomic"},
  };
  return families;
}

const std::vector<HandWrittenAttr> &handWrittenAttributes() {
  static const std::vector<HandWrittenAttr> attrs = {
      {"buffer_oob_mode_flag", "BufferOOBModeModuleFlagAttr"},
      {"tbuffer_oob_mode_flag", "TBufferOOBModeModuleFlagAttr"},
      {"target", "KORAXTargetAttr"},
  };
  return attrs;
}

} // namespace opgen
